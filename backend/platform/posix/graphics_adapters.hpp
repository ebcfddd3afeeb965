#pragma once
// The Linux adapter list, with its two sources open to tests.
#include <filesystem>
#include <string>
#include <vector>

namespace quorvalix::platform::posix {

// The display controllers (PCI class 0x03) among the devices in `devices` (a folder laid out like
// /sys/bus/pci/devices), in bus order, named from the PCI ID database `ids` as "<vendor> <device>".
// Ids missing from the database, or a database that cannot be read, give "<vendor> Device dddd" or
// "Device vvvv:dddd". A missing `devices` folder is a machine without a PCI bus: an empty list.
// Throws when `devices` exists but cannot be listed. Thread-safe.
std::vector<std::string> displayControllerNames(const std::filesystem::path& devices,
                                                const std::filesystem::path& ids);

}  // namespace quorvalix::platform::posix
