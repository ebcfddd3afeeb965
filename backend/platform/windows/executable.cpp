#include "platform/executable.hpp"

#include <windows.h>

#include <string>
#include <random>

#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

std::filesystem::path ownExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) windows::throwLastError("GetModuleFileName");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Resolve links the way the file system sees the open file.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    windows::throwLastError("open " + windows::utf8(path));
  }
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD length =
      GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= resolved.size()) {
    resolved.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (length == 0) windows::throwLastError("GetFinalPathNameByHandle", error);
  resolved.resize(length);
  // The answer carries the \\?\ prefix; a plain drive path is what callers and users expect.
  if (resolved.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    resolved = L"\\\\" + resolved.substr(8);
  } else if (resolved.rfind(L"\\\\?\\", 0) == 0) {
    resolved = resolved.substr(4);
  }
  return resolved;
}

std::optional<std::string> replaceRefusal(const std::filesystem::path& executable) {
  // A launcher under Program Files and the like was put there by an administrator.
  constexpr const char* kRemedy =
      "; copy the launcher to a folder of your own, or update it as an administrator";
  const std::filesystem::path folder = executable.parent_path();
  // Only creating a file tells whether the folder's access list lets this user write there; the
  // probe is removed when its handle closes.
  const std::filesystem::path probe =
      folder / (L".quorvalix-write-probe-" + std::to_wstring(std::random_device{}()));
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
      return "this user may not change its folder " + windows::utf8(folder) + kRemedy;
    }
    return "its folder " + windows::utf8(folder) +
           " cannot be used: " + windows::systemMessage(error);
  }
  CloseHandle(file);
  const DWORD attributes = GetFileAttributesW(executable.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return "it cannot be found: " + windows::systemMessage(GetLastError());
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return "it is marked read-only" + std::string(kRemedy);
  return std::nullopt;
}

}  // namespace quorvalix::platform
