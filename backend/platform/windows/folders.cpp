#include "platform/folders.hpp"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/temporary_file.hpp"
#include "platform/windows/win32.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

// The variable's value; empty when it is not defined or empty.
std::wstring variable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length < value.size()) {
      value.resize(length);  // 0 when not defined
      return value;
    }
    value.resize(length);  // too small: `length` counts the terminating null
  }
}

fs::path folderNamedBy(const wchar_t* name) {
  std::wstring value = variable(name);
  if (value.empty()) {
    throw std::runtime_error(windows::narrow(name) + " environment variable is not defined");
  }
  return fs::path(std::move(value));
}

bool isFolder(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

fs::path applicationDataFolder() { return folderNamedBy(L"AppData"); }

fs::path cacheFolder() { return folderNamedBy(L"LOCALAPPDATA"); }

fs::path dataFolder() { return folderNamedBy(L"LOCALAPPDATA"); }

fs::path userProfileFolder() { return folderNamedBy(L"USERPROFILE"); }

fs::path privateRuntimeFolder() {
  // The user's temporary folder is the user's own (under LocalAppData unless TMP says otherwise).
  const fs::path folder = temporaryFolder() / L"QuorvalixLauncher";
  makeFolders(folder);
  return folder;
}

void makeFolders(const fs::path& folder) {
  // One look: another thread may make the folder between two.
  if (const DWORD attributes = GetFileAttributesW(folder.c_str());
      attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
    windows::throwLastError("mkdir " + windows::utf8(folder), ERROR_DIRECTORY);
  }
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) makeFolders(parent);
  if (!CreateDirectoryW(folder.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    // Someone else may have made it in the meantime.
    if (isFolder(folder)) return;
    windows::throwLastError("mkdir " + windows::utf8(folder), code);
  }
}

}  // namespace quorvalix::platform
