#pragma once
// Work that must not overlap other work on the same thing. The install folder is changed by one
// install, move, uninstall or repair at a time, and by none while the game starts or its files are
// checked; any number of launches and checks may run side by side. The launcher updates itself
// once. A caller that cannot have the lock is refused at once, never made to wait: the page shows
// the refusal, and read-only calls never take a lock.
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvalix {

inline constexpr std::string_view kInstallFolderBusy =
    "another install, move or uninstall is running";
inline constexpr std::string_view kInstallFolderInUse =
    "the game is starting or its files are being checked";
inline constexpr std::string_view kLaunchWhileInstallFolderBusy =
    "the game cannot start while an install, move or uninstall is running";
inline constexpr std::string_view kVerifyWhileInstallFolderBusy =
    "the game files cannot be checked while an install, move, uninstall or repair is running";
inline constexpr std::string_view kLauncherUpdateBusy = "a launcher update is already running";

// Shared work may run beside other shared work; exclusive work runs alone.
enum class LockMode { Shared, Exclusive };

// What a request for the lock found.
enum class LockRequest {
  Taken,
  HeldShared,     // refused: shared work holds it
  HeldExclusive,  // refused: exclusive work holds it
};

// A lock with shared and exclusive holders. The in-process lock below keeps threads of one process
// apart; App's locks add a lock file that keeps other launcher processes out too
// (app/cross_process_lock.hpp).
class WorkLock {
 public:
  virtual ~WorkLock() = default;
  // Takes the lock in `mode` when no holder is in the way. Never waits. Thread-safe.
  virtual LockRequest tryAcquire(LockMode mode) = 0;
  // Gives back one hold taken with tryAcquire, by any thread. Thread-safe.
  virtual void release() = 0;
};

// The holders of one process: any number of shared ones, or one exclusive one.
class LockHolders {
 public:
  LockRequest tryAdd(LockMode mode) {
    if (holders_ < 0) return LockRequest::HeldExclusive;
    if (mode == LockMode::Exclusive) {
      if (holders_ > 0) return LockRequest::HeldShared;
      holders_ = -1;
    } else {
      ++holders_;
    }
    return LockRequest::Taken;
  }
  void remove() { holders_ = holders_ < 0 ? 0 : holders_ - 1; }
  bool none() const { return holders_ == 0; }

 private:
  int holders_ = 0;  // the number of shared holders, or -1 for the one exclusive holder
};

class InProcessLock final : public WorkLock {
 public:
  LockRequest tryAcquire(LockMode mode) override {
    std::lock_guard lock(mutex_);
    return holders_.tryAdd(mode);
  }
  void release() override {
    std::lock_guard lock(mutex_);
    holders_.remove();
  }

 private:
  std::mutex mutex_;
  LockHolders holders_;
};

// What a refused caller is told, by the kind of work in its way.
struct LockRefusals {
  std::string_view bySharedWork;
  std::string_view byExclusiveWork;
};

// Holds `lock` in `mode` for its lifetime, or throws the matching refusal at once.
class LockedWork {
 public:
  LockedWork(WorkLock& lock, LockMode mode, LockRefusals refusals) : lock_(lock) {
    switch (lock_.tryAcquire(mode)) {
      case LockRequest::Taken:
        return;
      case LockRequest::HeldShared:
        throw std::runtime_error(std::string(refusals.bySharedWork));
      case LockRequest::HeldExclusive:
        throw std::runtime_error(std::string(refusals.byExclusiveWork));
    }
  }
  ~LockedWork() { lock_.release(); }
  LockedWork(const LockedWork&) = delete;
  LockedWork& operator=(const LockedWork&) = delete;

 private:
  WorkLock& lock_;
};

}  // namespace quorvalix
