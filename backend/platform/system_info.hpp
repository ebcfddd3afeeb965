#pragma once
#include <string_view>

namespace quorvalix::platform {

// The operating system's name as the page's environment record gives it ("linux", "windows").
std::string_view operatingSystemName();

// The processor architecture this launcher was built for, as the page's environment record gives
// it ("amd64", "arm64", "386").
constexpr std::string_view architectureName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#else
  return "unknown";
#endif
}

}  // namespace quorvalix::platform
