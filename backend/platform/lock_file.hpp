#pragma once
// A lock that other processes see: a shared or exclusive lock on an open file. The system lets it
// go when the file is closed, and when the process ends by any way (killed included), so a crashed
// launcher never leaves a stale lock behind.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "jobs/work_lock.hpp"

namespace quorvalix::platform {

class LockFile {
 public:
  // Opens `path` (made when missing, mode 0644; its folder must exist) and locks it in `mode`
  // without waiting. Returns nothing when another open file's lock is in the way (an exclusive one,
  // or any one for an exclusive request), including one of this process. Throws with the system's
  // error text when the file cannot be opened or locked for any other reason. The handle is never
  // inherited by processes this one starts. Thread-safe.
  static std::optional<LockFile> tryLock(const std::filesystem::path& path, LockMode mode);

  LockFile(LockFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  LockFile& operator=(LockFile&& other) noexcept;
  // Unlocks and closes.
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  explicit LockFile(std::intptr_t handle) : handle_(handle) {}
  void close() noexcept;

  std::intptr_t handle_;  // a file descriptor, or a HANDLE on Windows; -1 once closed
};

}  // namespace quorvalix::platform
