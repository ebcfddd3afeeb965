// The adapter list through PowerShell and the CIM class Win32_VideoController.
#include "platform/graphics_adapters.hpp"

#include "platform/windows/powershell.hpp"
#include "platform/windows/powershell_scripts.hpp"

namespace quorvalix::platform {

std::vector<std::string> graphicsAdapterNames() {
  return windows::outputLines(windows::runPowerShell(std::string(windows::kAdapterQuery)));
}

}  // namespace quorvalix::platform
