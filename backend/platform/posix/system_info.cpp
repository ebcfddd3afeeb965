/*
 * Reports `linux` as the operating system's name on POSIX builds.
 */
#include "platform/system_info.hpp"

namespace quorvalix::platform {

std::string_view operatingSystemName() { return "linux"; }

}  // namespace quorvalix::platform
