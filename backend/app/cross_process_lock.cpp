#include "app/cross_process_lock.hpp"

#include "config/config.hpp"

namespace quorvalix {

bool CrossProcessLock::tryAcquire() {
  if (!inProcess_.tryAcquire()) return false;
  try {
    std::optional<platform::LockFile> file =
        platform::LockFile::tryLock(configFilePath().parent_path() / fileName_);
    if (!file) {
      inProcess_.release();
      return false;
    }
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    return true;
  } catch (...) {
    inProcess_.release();
    throw;
  }
}

void CrossProcessLock::release() {
  {
    std::lock_guard lock(mutex_);
    file_.reset();
  }
  inProcess_.release();
}

}  // namespace quorvalix
