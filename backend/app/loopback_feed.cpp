#include "app/loopback_feed.hpp"

#include <cstdlib>
#include <regex>

#include "core/build_settings.hpp"

namespace quorvalix {

std::optional<std::string> loopbackAddress(std::string_view address) {
  // The host must end at a port, a path or the end: no user part, no longer host name.
  static const std::regex loopback(
      R"(http://(127\.0\.0\.1|\[::1\]|localhost)(:[0-9]{1,5})?(/.*)?)");
  if (!std::regex_match(address.begin(), address.end(), loopback)) return std::nullopt;
  return std::string(address);
}

FeedSettings feedSettingsForRun([[maybe_unused]] bool automation) {
  FeedSettings feed;
#if QUORVALIX_TEST_HOOKS
  if (!automation) return feed;
  if (const char* value = std::getenv(std::string(kLoopbackApiBaseVariable).c_str())) {
    if (auto base = loopbackAddress(value)) feed.apiBase = std::move(*base);
  }
#endif
  return feed;
}

}  // namespace quorvalix
