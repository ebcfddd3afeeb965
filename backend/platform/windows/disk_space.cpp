#include "platform/disk_space.hpp"

#include <windows.h>

#include <vector>

#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

DiskSpace diskSpace(const std::filesystem::path& folder) {
  // The volume's own root or mount point ("C:\", "D:\Games\" for a mounted folder) tells volumes
  // apart; drive letters alone would not.
  std::vector<wchar_t> volume(MAX_PATH + 1);
  while (!GetVolumePathNameW(folder.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) {
    if (GetLastError() != ERROR_FILENAME_EXCED_RANGE || volume.size() > 32768) {
      windows::throwLastError("GetVolumePathName " + windows::utf8(folder));
    }
    volume.resize(volume.size() * 2);
  }
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
    windows::throwLastError("GetDiskFreeSpaceEx " + windows::utf8(folder));
  }
  return {windows::narrow(volume.data()), available.QuadPart};
}

}  // namespace quorvalix::platform
