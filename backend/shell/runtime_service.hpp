#pragma once
#include <string_view>

namespace quorvalix {

// The shell's own page-side operations, called as service "runtime". The page calls them through
// the same bridge global as the bound service.
inline constexpr std::string_view kRuntimeService = "runtime";
inline constexpr std::string_view kWindowMinimise = "WindowMinimise";
inline constexpr std::string_view kBrowserOpenUrl = "BrowserOpenURL";
inline constexpr std::string_view kEnvironment = "Environment";
inline constexpr std::string_view kQuit = "Quit";
inline constexpr std::string_view kWindowStartDrag = "WindowStartDrag";

}  // namespace quorvalix
