#pragma once
// A work lock shared by every launcher process of the player (the window and the command line may
// run at once): the holders of this process, then a lock file. The file lives in the configuration
// folder, else in the user's private runtime folder; when neither can be used the lock keeps this
// process's threads apart alone, and the work goes on.
#include <mutex>
#include <optional>
#include <string>

#include "jobs/work_lock.hpp"
#include "platform/lock_file.hpp"

namespace quorvalix {

// Lock files, one per kind of work.
inline constexpr std::string_view kInstallFolderLockFile = "install-folder.lock";
inline constexpr std::string_view kLauncherUpdateLockFile = "launcher-update.lock";

class CrossProcessLock final : public WorkLock {
 public:
  explicit CrossProcessLock(std::string_view fileName) : fileName_(fileName) {}

  // The first holder of this process locks the file; later shared holders join it. The folders
  // are resolved afresh (and made) by each first holder. Thread-safe.
  LockRequest tryAcquire(LockMode mode) override;
  // The last holder of this process unlocks the file. Thread-safe.
  void release() override;

 private:
  const std::string fileName_;
  std::mutex mutex_;
  LockHolders holders_;
  std::optional<platform::LockFile> file_;  // none while free, or when no folder could be used
};

}  // namespace quorvalix
