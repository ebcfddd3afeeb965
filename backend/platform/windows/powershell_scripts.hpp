#pragma once
// The texts of the PowerShell queries and the reading of their output: plain text work, kept apart
// from running PowerShell so that it is checked on every system.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalix::platform::windows {

// The Win32_Process filter for processes named one of `names` whose executable lies in `folder`
// (UTF-8) or below it. Names and folder are written as PowerShell single-quoted texts; the folder,
// a -like pattern, also has its wildcard characters escaped and ends with a separator.
std::string gameProcessFilter(std::span<const std::string_view> names, std::string_view folder);

// Writes the name of each PCI display adapter on a line.
inline constexpr std::string_view kAdapterQuery =
    "Get-CimInstance Win32_VideoController | Where-Object { $_.PNPDeviceID -like 'PCI\\*' } | "
    "Select-Object -ExpandProperty Name";

// The lines of a query's output, without white space at either end, empty ones left out, in order.
std::vector<std::string> outputLines(std::string_view output);

}  // namespace quorvalix::platform::windows
