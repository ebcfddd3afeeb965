#pragma once
// Long-running work of the back end (an install, a move, an uninstall, the launcher update, the
// watcher of a started game) runs as a job: one piece of work on a thread of the runner's, handed a
// stop token. The runner belongs to App; when the launcher closes it asks every job to stop and
// joins their threads, so nothing a job uses is destroyed under it.
#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <thread>
#include <type_traits>

namespace quorvalix {

// The error a job started or stopped during shutdown ends with. The page never sees it: the window
// is gone by then.
inline constexpr std::string_view kLauncherClosing = "the launcher is closing";

// Thrown by work that noticed its stop token between two steps.
class JobStopped : public std::runtime_error {
 public:
  JobStopped() : std::runtime_error(std::string(kLauncherClosing)) {}
};

// Throws JobStopped when a stop was requested. For the points between two steps of a job.
inline void throwIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw JobStopped();
}

// Sleeps for `pause`, or less when a stop is requested first. Returns false when stopped.
// Thread-safe.
bool sleepUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds pause);
// Sleeps until `until`, or less when a stop is requested first. Returns false when stopped.
// Thread-safe.
bool sleepUntilUnlessStopped(const std::stop_token& stop,
                             std::chrono::steady_clock::time_point until);

class JobRunner {
 public:
  JobRunner() = default;
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;
  // Stops and joins every job.
  ~JobRunner();

  // Starts `work(std::stop_token)` on a thread of its own and returns its result or exception to
  // come. Throws JobStopped once the runner is stopping. Thread-safe.
  template <class F>
  auto start(F work) -> std::future<std::invoke_result_t<F&, std::stop_token>> {
    using R = std::invoke_result_t<F&, std::stop_token>;
    auto task = std::make_shared<std::packaged_task<R(std::stop_token)>>(std::move(work));
    auto result = task->get_future();
    launch([task](std::stop_token stop) { (*task)(std::move(stop)); });
    return result;
  }

  // start() and wait for the result on the calling thread; the job's exception is rethrown here.
  // Thread-safe.
  template <class F>
  auto run(F work) -> std::invoke_result_t<F&, std::stop_token> {
    return start(std::move(work)).get();
  }

  // Asks every running job to stop and refuses new ones. Returns at once. Thread-safe; any number
  // of calls.
  void requestStop();

  // Requested once requestStop() was called: for short work that is not a job (a feed query) but
  // should not hold up the shutdown either. Thread-safe.
  std::stop_token closing() const { return closing_.get_token(); }

  // Waits until every job started so far has ended. Thread-safe, but not from a job.
  void join();

  // Jobs whose work has not returned yet. Thread-safe.
  std::size_t running() const;

 private:
  struct Slot {
    std::jthread thread;
    bool done = false;
  };

  void launch(std::function<void(std::stop_token)> body);
  // With the lock held: joins the threads of jobs that have ended.
  void reap();

  mutable std::mutex mutex_;
  std::list<Slot> slots_;
  std::stop_source closing_;
};

}  // namespace quorvalix
