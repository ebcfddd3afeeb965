#include "platform/posix/graphics_adapters.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/graphics_adapters.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace posix {

namespace {

// A sysfs attribute such as "0x030000\n" as a number; nothing when it cannot be read.
std::optional<unsigned> hexAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || !text.starts_with("0x")) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "1234  Name" at the start of `line` (after any tabs already removed): the id and the name.
std::optional<std::pair<unsigned, std::string>> idAndName(std::string_view line) {
  unsigned id = 0;
  if (line.size() < 7 || line.substr(4, 2) != "  ") return std::nullopt;
  const auto [end, error] = std::from_chars(line.data(), line.data() + 4, id, 16);
  if (error != std::errc() || end != line.data() + 4) return std::nullopt;
  return std::pair{id, std::string(line.substr(6))};
}

struct Names {
  std::map<unsigned, std::string> vendors;
  std::map<std::pair<unsigned, unsigned>, std::string> devices;
};

// The names of `wanted` (vendor, device) pairs, in one pass over the database.
Names lookUp(const fs::path& ids, const std::vector<std::pair<unsigned, unsigned>>& wanted) {
  Names names;
  std::ifstream in(ids);
  std::string line;
  bool inWantedVendor = false;  // the device lines that follow are of a wanted vendor
  unsigned vendor = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '\t') {
      if (line.starts_with("C ")) break;  // the device classes close the file
      const auto entry = idAndName(line);
      inWantedVendor = entry && std::any_of(wanted.begin(), wanted.end(),
                                            [&](const auto& w) { return w.first == entry->first; });
      if (inWantedVendor) {
        vendor = entry->first;
        names.vendors[vendor] = entry->second;
      }
    } else if (inWantedVendor && line.size() > 1 && line[1] != '\t') {
      const auto entry = idAndName(std::string_view(line).substr(1));
      if (entry && std::find(wanted.begin(), wanted.end(), std::pair{vendor, entry->first}) !=
                       wanted.end()) {
        names.devices[{vendor, entry->first}] = entry->second;
      }
    }
  }
  return names;
}

std::string hex4(unsigned id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", id & 0xffffu);
  return text;
}

}  // namespace

std::vector<std::string> displayControllerNames(const fs::path& devices, const fs::path& ids) {
  std::error_code failed;
  if (!fs::exists(devices, failed) && !failed) return {};
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(devices, failed), end; !failed && it != end;
       it.increment(failed)) {
    entries.push_back(it->path());
  }
  if (failed) throw std::system_error(failed, "read " + devices.string());
  std::sort(entries.begin(), entries.end());  // fixed-width addresses: bus order

  std::vector<std::pair<unsigned, unsigned>> adapters;
  for (const fs::path& device : entries) {
    // A device that went away or cannot be read is left out.
    const auto deviceClass = hexAttribute(device / "class");
    if (!deviceClass || (*deviceClass >> 16) != 0x03) continue;
    const auto vendor = hexAttribute(device / "vendor");
    const auto model = hexAttribute(device / "device");
    if (vendor && model) adapters.emplace_back(*vendor, *model);
  }
  if (adapters.empty()) return {};

  const Names names = lookUp(ids, adapters);
  std::vector<std::string> list;
  for (const auto& [vendor, model] : adapters) {
    const auto vendorName = names.vendors.find(vendor);
    if (vendorName == names.vendors.end()) {
      list.push_back("Device " + hex4(vendor) + ":" + hex4(model));
      continue;
    }
    const auto modelName = names.devices.find({vendor, model});
    list.push_back(
        vendorName->second + " " +
        (modelName != names.devices.end() ? modelName->second : "Device " + hex4(model)));
  }
  return list;
}

}  // namespace posix

std::vector<std::string> graphicsAdapterNames() {
  // Debian's pciutils brings the PCI ID database.
  return posix::displayControllerNames("/sys/bus/pci/devices", "/usr/share/misc/pci.ids");
}

}  // namespace quorvalix::platform
