#include "shell/navigation.hpp"

#include <string>

#include "core/text.hpp"

namespace quorvalix {

bool isAppPage(std::string_view uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  // Scheme and host are case-insensitive; the path after them is not ours to judge.
  return uri.size() >= prefix.size() && asciiLower(uri.substr(0, prefix.size())) == prefix;
}

NavigationVerdict judgeNavigation(std::string_view uri) {
  if (isAppPage(uri)) return NavigationVerdict::Allow;
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return NavigationVerdict::Refuse;
  const std::string scheme = asciiLower(uri.substr(0, colon));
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
