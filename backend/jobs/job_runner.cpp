#include "jobs/job_runner.hpp"

#include <condition_variable>

namespace quorvalix {

bool sleepUntilUnlessStopped(const std::stop_token& stop,
                             std::chrono::steady_clock::time_point until) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  return !woken.wait_until(lock, stop, until, [] { return false; }) && !stop.stop_requested();
}

bool sleepUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds pause) {
  return sleepUntilUnlessStopped(stop, std::chrono::steady_clock::now() + pause);
}

JobRunner::~JobRunner() {
  requestStop();
  join();
}

void JobRunner::launch(std::function<void(std::stop_token)> body) {
  std::lock_guard lock(mutex_);
  if (closing_.stop_requested()) throw JobStopped();
  reap();
  Slot& slot = slots_.emplace_back();
  // The slot's address is stable in the list; the thread marks it done under the lock, so reap()
  // joins only threads whose work has returned.
  slot.thread = std::jthread([this, &slot, body = std::move(body)](std::stop_token stop) {
    body(std::move(stop));
    std::lock_guard done(mutex_);
    slot.done = true;
  });
}

void JobRunner::reap() {
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->done) {
      it->thread.join();
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
}

void JobRunner::requestStop() {
  std::lock_guard lock(mutex_);
  closing_.request_stop();
  for (Slot& slot : slots_) slot.thread.request_stop();
}

void JobRunner::join() {
  // Joined outside the lock: an ending job takes it to mark its slot done.
  std::list<Slot> joining;
  {
    std::lock_guard lock(mutex_);
    joining.splice(joining.end(), slots_);
  }
  for (Slot& slot : joining) {
    if (slot.thread.joinable()) slot.thread.join();
  }
}

std::size_t JobRunner::running() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const Slot& slot : slots_) count += !slot.done;
  return count;
}

}  // namespace quorvalix
