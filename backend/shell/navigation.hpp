#pragma once
#include <string_view>

namespace quorvalix {

// The launcher's own pages live under one origin; nothing else may load in the view, since the page
// there holds the power to install, move and delete.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://main";
inline constexpr std::string_view kStartPage = "app://main/index.html";

enum class NavigationVerdict {
  Allow,           // one of our pages
  OpenExternally,  // http, https or mailto: handed to the system's default handler
  Refuse,          // anything else
};

NavigationVerdict judgeNavigation(std::string_view uri);

// Whether `uri` is one of the launcher's own pages (same scheme and host).
bool isAppPage(std::string_view uri);

}  // namespace quorvalix
