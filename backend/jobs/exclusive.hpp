#pragma once
// Work that must not overlap other work of its kind: the install folder is changed by one install,
// move or uninstall at a time, and the launcher updates itself once. A second caller is refused at
// once, never made to wait: the page shows the refusal, and read-only calls never take a lock.
#include <memory>
#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvalix {

inline constexpr std::string_view kInstallFolderBusy = "another install, move or uninstall is running";
inline constexpr std::string_view kLaunchWhileInstallFolderBusy =
    "the game cannot start while an install, move or uninstall is running";
inline constexpr std::string_view kLauncherUpdateBusy = "a launcher update is already running";

// One kind of exclusive work. The in-process lock below keeps threads of one process apart; App's
// locks add a lock file that keeps other launcher processes out too (app/cross_process_lock.hpp).
class ExclusiveLock {
 public:
  virtual ~ExclusiveLock() = default;
  // Takes the lock when it is free and returns true; false when it is held. Never waits.
  // Thread-safe.
  virtual bool tryAcquire() = 0;
  // Gives back a lock taken with tryAcquire. Thread-safe.
  virtual void release() = 0;
};

class InProcessLock final : public ExclusiveLock {
 public:
  bool tryAcquire() override { return !held_.exchange(true, std::memory_order_acquire); }
  void release() override { held_.store(false, std::memory_order_release); }

 private:
  // A flag rather than a mutex: the holder need not be the thread that releases, and a mutex's
  // try_lock may fail spuriously.
  std::atomic<bool> held_{false};
};

// Holds `lock` for its lifetime, or throws `refusal` at once when another holder has it.
class ExclusiveWork {
 public:
  ExclusiveWork(ExclusiveLock& lock, std::string_view refusal) : lock_(lock) {
    if (!lock_.tryAcquire()) throw std::runtime_error(std::string(refusal));
  }
  ~ExclusiveWork() { lock_.release(); }
  ExclusiveWork(const ExclusiveWork&) = delete;
  ExclusiveWork& operator=(const ExclusiveWork&) = delete;

 private:
  ExclusiveLock& lock_;
};

}  // namespace quorvalix
