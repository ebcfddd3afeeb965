// The job runner and the work locks. These suites also run under ThreadSanitizer
// (JobRunner*), so they exercise the runner's threads the way App does.
#include "jobs/job_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "jobs/work_lock.hpp"

using namespace std::chrono_literals;

namespace quorvalix {
namespace {

// A job that runs until it is asked to stop, and says so.
struct StopAware {
  // Held by reference so that the runner's own copy of the job counts into the test's atomics.
  // Those atomics have to outlive every job, so the tests declare them before the runner.
  std::atomic<int>& started;
  std::atomic<int>& stopped;
  void operator()(std::stop_token stop) const {
    ++started;
    // sleepUnlessStopped returns true after a full pause and false once a stop is requested, so
    // the empty loop keeps the job alive until then.
    while (sleepUnlessStopped(stop, 10s)) {
    }
    // Reached only after the stop was seen, so this counter equals the number of jobs that ran on
    // to their end.
    ++stopped;
  }
};

TEST(JobRunner, RunWaitsForTheResultAndRethrowsTheJobsError) {
  JobRunner runner;
  EXPECT_EQ(runner.run([](std::stop_token) { return 42; }), 42);
  try {
    // The lambda only throws, so its int result has to be spelled out; it would otherwise be
    // deduced as void.
    runner.run([](std::stop_token) -> int { throw std::runtime_error("disk full"); });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
}

TEST(JobRunner, AStopReachesEveryRunningJobAndJoinWaitsForAllOfThem) {
  std::atomic<int> started{0}, stopped{0};
  JobRunner runner;
  std::vector<std::future<void>> results;
  // start hands back a future without waiting for the job, which lets three endless jobs overlap.
  for (int i = 0; i < 3; ++i) results.push_back(runner.start(StopAware{started, stopped}));
  while (started < 3) std::this_thread::sleep_for(1ms);
  // All three have counted themselves in and none can end without a stop, so the number is exact
  // here.
  EXPECT_EQ(runner.running(), 3u);

  const auto before = std::chrono::steady_clock::now();
  runner.requestStop();
  runner.join();
  // Far below the jobs' own 10 s pause: the stop woke them.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  // join has returned, so the counters are final and need no polling.
  EXPECT_EQ(stopped, 3);
  EXPECT_EQ(runner.running(), 0u);
  for (auto& result : results) EXPECT_NO_THROW(result.get());
}

TEST(JobRunner, OnceStoppingNoNewJobStartsAndTheClosingTokenIsSet) {
  JobRunner runner;
  // Taken before the stop and asked again after it: the token follows the runner's state and is no
  // snapshot.
  const std::stop_token closing = runner.closing();
  EXPECT_FALSE(closing.stop_requested());
  runner.requestStop();
  runner.requestStop();  // any number of times
  EXPECT_TRUE(closing.stop_requested());
  bool ran = false;
  try {
    runner.start([&ran](std::stop_token) { ran = true; });
    ADD_FAILURE() << "started while stopping";
  } catch (const JobStopped& e) {
    EXPECT_EQ(e.what(), kLauncherClosing);
  }
  EXPECT_FALSE(ran);
}

TEST(JobRunner, TheDestructorStopsAndJoinsJobsStillRunning) {
  std::atomic<int> started{0}, stopped{0};
  {
    JobRunner runner;
    runner.start(StopAware{started, stopped});
    runner.start(StopAware{started, stopped});
    while (started < 2) std::this_thread::sleep_for(1ms);
  }
  // Neither requestStop nor join was called; both jobs reached their last line because the runner
  // left its scope above.
  EXPECT_EQ(stopped, 2);
}

TEST(JobRunner, ManyShortJobsFromManyThreadsAllRunOnceAndAreReaped) {
  JobRunner runner;
  std::atomic<int> done{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      // run blocks until its job's result is there, so each caller has one job at a time and four
      // threads give 4 × 25 = 100.
      for (int i = 0; i < 25; ++i) runner.run([&done](std::stop_token) { ++done; });
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(done, 100);
  // A job's thread ends just after its result is handed over.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The deadline only keeps a stuck runner from hanging the suite; the expectation after the loop
  // decides.
  while (runner.running() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(runner.running(), 0u);
}

TEST(JobRunner, SleepUnlessStoppedSleepsTheWholePauseWithoutAStop) {
  std::stop_source source;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(sleepUnlessStopped(source.get_token(), 30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);
  // Now the stop comes before the call, which must return false instead of starting the 10 s
  // pause.
  source.request_stop();
  EXPECT_FALSE(sleepUnlessStopped(source.get_token(), 10s));
  EXPECT_THROW(throwIfStopped(source.get_token()), JobStopped);
}

TEST(JobRunnerWorkLock, SharedHoldersJoinAndAnExclusiveOneRunsAlone) {
  InProcessLock lock;
  // The text names the kind of holder in the way, not the kind asked for: a shared request against
  // an exclusive holder yields "exclusive".
  constexpr LockRefusals refusals{.bySharedWork = "shared", .byExclusiveWork = "exclusive"};
  // Tries the lock and returns the refusal's text, or an empty string on success. The attempt's
  // own hold ends with its scope, so a probe leaves the lock as it found it.
  auto refusal = [&](LockMode mode) -> std::string {
    try {
      const LockedWork work(lock, mode, refusals);
      return "";
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  };
  {
    const LockedWork first(lock, LockMode::Shared, refusals);
    const LockedWork second(lock, LockMode::Shared, refusals);
    EXPECT_EQ(refusal(LockMode::Exclusive), "shared");
    EXPECT_EQ(refusal(LockMode::Shared), "");
  }
  {
    const LockedWork alone(lock, LockMode::Exclusive, refusals);
    EXPECT_EQ(refusal(LockMode::Exclusive), "exclusive");
    EXPECT_EQ(refusal(LockMode::Shared), "exclusive");
  }
  EXPECT_EQ(refusal(LockMode::Exclusive), "");  // given back when the holders went

  // Racing threads: exactly one exclusive holder wins each round, and a shared holder keeps every
  // exclusive one out.
  for (const bool sharedHolder : {false, true}) {
    for (int round = 0; round < 20; ++round) {
      if (sharedHolder) {
        ASSERT_EQ(lock.tryAcquire(LockMode::Shared), LockRequest::Taken);
      }
      std::atomic<int> winners{0};
      std::atomic<bool> go{false};
      std::vector<std::thread> racers;
      for (int t = 0; t < 4; ++t) {
        racers.emplace_back([&] {
          while (!go) std::this_thread::yield();
          // A winner keeps the lock after its thread ends, so a racer that comes late in the same
          // round is still refused.
          if (lock.tryAcquire(LockMode::Exclusive) == LockRequest::Taken) ++winners;
        });
      }
      go = true;
      for (auto& racer : racers) racer.join();
      EXPECT_EQ(winners, sharedHolder ? 0 : 1);
      // One hold is left in either kind of round, the shared one taken above or the winner's. The
      // winner's was taken on another thread, so a hold is not tied to the thread that took it.
      lock.release();
    }
  }
}

}  // namespace
}  // namespace quorvalix
