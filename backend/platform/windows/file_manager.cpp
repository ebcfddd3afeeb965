#include "platform/file_manager.hpp"

#include <windows.h>

#include "platform/process.hpp"
#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

void openInFileManager(const std::filesystem::path& folder) {
  // "explorer" from the Windows folder, with the folder as its single argument.
  wchar_t windowsFolder[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(windowsFolder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) windows::throwLastError("GetSystemWindowsDirectory");
  startProcess({.executable = std::filesystem::path(windowsFolder) / L"explorer.exe",
                .arguments = {windows::utf8(folder)}});
}

}  // namespace quorvalix::platform
