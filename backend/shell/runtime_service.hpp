#pragma once
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bridge/record.hpp"

namespace quorvalix {

// The shell's own page-side operations, called as service "runtime". The page calls them through
// the same bridge global as the bound service.
inline constexpr std::string_view kRuntimeService = "runtime";
inline constexpr std::string_view kWindowMinimise = "WindowMinimise";
inline constexpr std::string_view kBrowserOpenUrl = "BrowserOpenURL";
inline constexpr std::string_view kEnvironment = "Environment";
inline constexpr std::string_view kQuit = "Quit";
inline constexpr std::string_view kWindowStartDrag = "WindowStartDrag";

// What the page learns of the system it runs on.
struct Environment {
  static constexpr std::string_view kContractName = "Environment";
  std::string platform;
  std::string arch;
  // The player's preferred languages in order; the web view tells the page only the first.
  std::vector<std::string> languages;

  static constexpr auto kFields =
      std::tuple{field("platform", &Environment::platform), field("arch", &Environment::arch),
                 field("languages", &Environment::languages)};
};

}  // namespace quorvalix
