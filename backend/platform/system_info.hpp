#pragma once
#include <string_view>

namespace quorvalix::platform {

// The operating system's name as the page's environment record gives it ("linux", "windows").
std::string_view operatingSystemName();

}  // namespace quorvalix::platform
