#include "platform/lock_file.hpp"

#include <windows.h>

#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// LockFileEx on the file's first byte: the lock belongs to the handle, so a second handle of this
// process is refused too (but for shared locks, which any number of handles may hold), and the
// system releases it when the handle closes or the process ends.
// The file stays shared for reading and writing, so a lock that is held reads as "refused", never
// as a sharing error.
std::optional<LockFile> LockFile::tryLock(const std::filesystem::path& path, LockMode mode) {
  // No security attributes: the handle is not inherited by started processes.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) windows::throwLastError("open " + windows::utf8(path));
  OVERLAPPED at{};
  const DWORD flags =
      (mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  if (!LockFileEx(file, flags, 0, 1, 0, &at)) {
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::nullopt;
    windows::throwLastError("lock " + windows::utf8(path), code);
  }
  return LockFile(reinterpret_cast<std::intptr_t>(file));
}

void LockFile::close() noexcept {
  if (handle_ != -1) CloseHandle(handleOf(handle_));  // closing the handle drops its lock
  handle_ = -1;
}

}  // namespace quorvalix::platform
