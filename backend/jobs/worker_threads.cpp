/*
 * Runs one callback on several threads, the caller's included, and passes on the first exception
 * after all have been joined.
 */
#include "jobs/worker_threads.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvalix {

void runOnWorkerThreads(unsigned threads, std::size_t items,
                        const std::function<void(unsigned worker)>& work,
                        const std::function<void()>& stopOthers) {
  std::mutex failing;
  std::exception_ptr failure;
  const auto guarded = [&](unsigned worker) {
    try {
      work(worker);
    } catch (...) {
      {
        std::lock_guard lock(failing);
        // Later failures are dropped; the mutex decides which came first.
        if (!failure) failure = std::current_exception();
      }
      if (stopOthers) stopOthers();
    }
  };
  std::vector<std::thread> helpers;
  // Zero threads counts as one, leaving only worker 0; three threads start workers 1 and 2.
  for (unsigned worker = 1; worker < std::max(1u, threads) && items > 1; ++worker) {
    helpers.emplace_back(guarded, worker);
  }
  guarded(0);
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvalix
