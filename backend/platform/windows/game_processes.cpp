// Game processes through PowerShell and the CIM class Win32_Process, one PowerShell per query.
#include "platform/game_processes.hpp"

#include "core/text.hpp"
#include "platform/windows/powershell.hpp"
#include "platform/windows/powershell_scripts.hpp"
#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

bool anyProcessRunning(std::span<const std::string_view> names,
                       const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  try {
    const std::string output =
        windows::runPowerShell(windows::gameProcessFilter(names, windows::utf8(folder)) +
                               " | Select-Object -ExpandProperty ProcessId");
    return !trimUnicodeSpace(output).empty();
  } catch (const std::exception&) {
    return false;  // a failed query counts as no process
  }
}

void killProcesses(std::span<const std::string_view> names, const std::filesystem::path& folder) {
  if (folder.empty()) return;
  windows::runPowerShell(windows::gameProcessFilter(names, windows::utf8(folder)) +
                         " | ForEach-Object { Stop-Process -Id $_.ProcessId -Force }");
}

}  // namespace quorvalix::platform
