/*
 * Supplies the fixed system name that the Windows build reports.
 */
#include "platform/system_info.hpp"

namespace quorvalix::platform {

std::string_view operatingSystemName() { return "windows"; }

}  // namespace quorvalix::platform
