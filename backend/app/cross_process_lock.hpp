#pragma once
// Exclusive work shared by every launcher process of the player (the window and the command line
// may run at once): the in-process flag, then a lock file in the configuration folder.
#include <mutex>
#include <optional>
#include <string>

#include "jobs/exclusive.hpp"
#include "platform/lock_file.hpp"

namespace quorvalix {

// Lock files of the configuration folder, one per kind of exclusive work.
inline constexpr std::string_view kInstallFolderLockFile = "install-folder.lock";
inline constexpr std::string_view kLauncherUpdateLockFile = "launcher-update.lock";

class CrossProcessLock final : public ExclusiveLock {
 public:
  explicit CrossProcessLock(std::string_view fileName) : fileName_(fileName) {}

  // False when this process or another one holds it. The configuration folder is resolved afresh
  // (and made) on every call; throws with the system's text when the lock file cannot be opened.
  // Thread-safe.
  bool tryAcquire() override;
  // Thread-safe.
  void release() override;

 private:
  const std::string fileName_;
  // Taken first: a second holder in this process is refused without touching the file.
  InProcessLock inProcess_;
  std::mutex mutex_;
  std::optional<platform::LockFile> file_;
};

}  // namespace quorvalix
