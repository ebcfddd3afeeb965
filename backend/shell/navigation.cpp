#include "shell/navigation.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace quorvalix {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool isAppPage(std::string_view uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  // Scheme and host are case-insensitive; the path after them is not ours to judge.
  return uri.size() >= prefix.size() && lower(uri.substr(0, prefix.size())) == prefix;
}

NavigationVerdict judgeNavigation(std::string_view uri) {
  if (isAppPage(uri)) return NavigationVerdict::Allow;
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return NavigationVerdict::Refuse;
  const std::string scheme = lower(uri.substr(0, colon));
  if (scheme == "http" || scheme == "https") {
    // Only a real address with a host: "https:foo" or "https:///x" go nowhere useful.
    return uri.substr(colon).starts_with("://") && uri.size() > colon + 3 && uri[colon + 3] != '/'
               ? NavigationVerdict::OpenExternally
               : NavigationVerdict::Refuse;
  }
  if (scheme == "mailto") return NavigationVerdict::OpenExternally;
  return NavigationVerdict::Refuse;
}

}  // namespace quorvalix
