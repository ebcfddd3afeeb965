/*
 * Starts real shell programs and checks what they received and how they ended. startProcess
 * returns while the program may still be running, so those tests have the program write a file,
 * wait for it with waitForFile and read the evidence there. runProcess waits for the end and
 * returns the status, or throws JobStopped when its stop token is triggered. Failures to start
 * reach the caller as exceptions from both.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "jobs/job_runner.hpp"
#include "platform/console.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// Polls for about two seconds at most (200 times 10 ms), then reports whether the file is there,
// so a program that never writes fails the test instead of hanging it.
bool waitForFile(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The writer may still be mid-write; give it a moment after the file appears.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

TEST(StartProcess, RunsInTheGivenFolderWithArgumentsWholeAndLeavesNoChildToReap) {
  TempFolder temp;
  const fs::path folder = temp.path() / "my game";
  fs::create_directories(folder);
  // The "sh" after the script becomes $0, so "$@" holds only the last two arguments. printf
  // repeats its format for each, giving "one arg|two|"; an argument split at its space would give
  // "one|arg|two|".
  platform::startProcess(
      {.executable = "/bin/sh",
       .arguments = {"-c", "pwd > out.txt; printf '%s|' \"$@\" >> out.txt", "sh", "one arg", "two"},
       .workingFolder = folder});
  ASSERT_TRUE(waitForFile(folder / "out.txt"));
  EXPECT_EQ(readFile(folder / "out.txt"), folder.string() + "\none arg|two|");
  // The program was adopted elsewhere: nothing of it is our child.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // With WNOHANG a child still running would give 0 and an ended one its pid; only having no child
  // at all gives ECHILD.
  EXPECT_EQ(errno, ECHILD);
}

TEST(StartProcess, DetachedStreamsLeaveTheCallersTerminalAndPipes) {
  // A game started from `quorvalix launch | cat` must not keep the pipe open until it closes.
  TempFolder temp;
  for (const bool detach : {false, true}) {
    const fs::path out = temp.path() / (detach ? "detached.txt" : "inherited.txt");
    // $$ remains the outer shell's pid inside $(...), so the links read are that shell's streams
    // and not the substitution's pipe. The output path arrives as $0, and the final mv makes the
    // file appear under its name only when complete.
    platform::startProcess(
        {.executable = "/bin/sh",
         .arguments = {"-c",
                       "links=$(for n in 0 1 2; do readlink /proc/$$/fd/$n; done); "
                       "printf '%s\\n' \"$links\" > \"$0\".part; "
                       "mv \"$0\".part \"$0\"",
                       out.string()},
         .detachStreams = detach});
    ASSERT_TRUE(waitForFile(out));
    std::string expected;
    for (int stream = 0; stream <= 2; ++stream) {
      const fs::path own = "/proc/self/fd/" + std::to_string(stream);
      // Inherited streams must lead to the same targets as the test's own, whatever those are in
      // this run.
      expected += (detach ? "/dev/null" : fs::read_symlink(own).string()) + "\n";
    }
    EXPECT_EQ(readFile(out), expected) << (detach ? "detached" : "inherited");
  }
}

// The signals a process ignores, from the "SigIgn:" line of its /proc status.
unsigned long long ignoredSignals(const std::string& status) {
  // Without the line every bit is set, so the check that the program does not ignore SIGPIPE fails
  // rather than passes. "SigIgn:" has 7 characters; stoull skips the blank after it and reads the
  // hexadecimal mask.
  const auto at = status.find("SigIgn:");
  return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + 7), nullptr, 16);
}

TEST(StartProcess, TheProgramDoesNotInheritAnIgnoredSigpipe) {
  // The command line ignores SIGPIPE, and an ignored signal survives exec.
  platform::letClosedPipesFailWrites();
  std::ifstream own("/proc/self/status");
  const std::string ownStatus{std::istreambuf_iterator<char>(own), {}};
  // Signal n is bit n - 1 of the mask: SIGPIPE, 13 on Linux, is 0x1000.
  const unsigned long long sigpipe = 1ULL << (SIGPIPE - 1);
  // Unless the test process really ignores the signal, the check on the started program would
  // prove nothing.
  ASSERT_NE(ignoredSignals(ownStatus) & sigpipe, 0U);

  TempFolder temp;
  const fs::path out = temp.path() / "status.txt";
  platform::startProcess(
      {.executable = "/bin/sh",
       .arguments = {"-c", "cat /proc/$$/status > \"$0\".part; mv \"$0\".part \"$0\"",
                     out.string()}});
  ASSERT_TRUE(waitForFile(out));
  EXPECT_EQ(ignoredSignals(readFile(out)) & sigpipe, 0U) << readFile(out);
}

TEST(StartProcess, ReportsWhatCouldNotBeStarted) {
  TempFolder temp;
  try {
    platform::startProcess({.executable = temp.path() / "missing"});
    FAIL() << "started a missing program";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "exec " + (temp.path() / "missing").string() + ": No such file or directory");
  }
  try {
    // The program exists, so only the change of folder can fail.
    platform::startProcess({.executable = "/bin/true", .workingFolder = temp.path() / "gone"});
    FAIL() << "started in a missing folder";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "chdir " + (temp.path() / "gone").string() + ": No such file or directory");
  }
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(RunProcess, WaitsAndGivesTheExitStatusAndAStopEndsWhatItStarted) {
  TempFolder temp;
  using Arguments = std::vector<std::string>;
  EXPECT_EQ(platform::runProcess({.executable = "/bin/sh", .arguments = Arguments{"-c", "exit 3"}}),
            3);
  // An end by signal is reported the shell's way: 128 + 9 = 137 for SIGKILL.
  EXPECT_EQ(
      platform::runProcess({.executable = "/bin/sh", .arguments = Arguments{"-c", "kill -9 $$"}}),
      128 + SIGKILL);
  EXPECT_EQ(platform::runProcess({.executable = "/bin/sh",
                                  .arguments = Arguments{"-c", "pwd > where; echo \"$X\" >> where"},
                                  .workingFolder = temp.path(),
                                  .environment = {{"X", "set"}}}),
            0);
  EXPECT_EQ(readFile(temp.path() / "where"), temp.path().string() + "\nset\n");
  EXPECT_THROW(platform::runProcess({.executable = temp.path() / "missing"}), std::runtime_error);

  // A stop request ends the program and what it started (a group of its own), at once.
  std::stop_source stop;
  // runProcess blocks this thread, so the request comes from another; the 200 ms let the shell
  // note its child's pid first.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  const auto before = std::chrono::steady_clock::now();
  EXPECT_THROW(
      platform::runProcess({.executable = "/bin/sh",
                            .arguments = Arguments{"-c", "sleep 30 & echo $! > child; wait"},
                            .workingFolder = temp.path()},
                           stop.get_token()),
      JobStopped);
  stopper.join();
  // Far below the 30 seconds of the sleep, so the return cannot come from the program ending by
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  // Ended: gone, or a zombie waiting for whoever adopted it.
  const std::string stat = "/proc/" + trimmed(readFile(temp.path() / "child")) + "/stat";
  // The state is the third field of the stat line; reading by blanks works because the name,
  // "(sleep)", contains none. A file that cannot be read means the process is gone.
  auto ended = [&] {
    std::ifstream in(stat);
    std::string pid, name, state;
    return !(in >> pid >> name >> state) || state == "Z";
  };
  for (int i = 0; i < 100 && !ended(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended()) << "the program's own child outlived the stop";
}

}  // namespace
}  // namespace quorvalix
