#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/console.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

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
  platform::startProcess({.executable = "/bin/sh",
                          .arguments = {"-c", "pwd > out.txt; printf '%s|' \"$@\" >> out.txt",
                                        "sh", "one arg", "two"},
                          .workingFolder = folder});
  ASSERT_TRUE(waitForFile(folder / "out.txt"));
  EXPECT_EQ(readFile(folder / "out.txt"), folder.string() + "\none arg|two|");
  // The program was adopted elsewhere: nothing of it is our child.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(StartProcess, DetachedStreamsLeaveTheCallersTerminalAndPipes) {
  // A game started from `quorvalix launch | cat` must not keep the pipe open until it closes.
  TempFolder temp;
  for (const bool detach : {false, true}) {
    const fs::path out = temp.path() / (detach ? "detached.txt" : "inherited.txt");
    platform::startProcess(
        {.executable = "/bin/sh",
         .arguments = {"-c", "links=$(for n in 0 1 2; do readlink /proc/$$/fd/$n; done); "
                             "printf '%s\\n' \"$links\" > \"$0\".part; "
                             "mv \"$0\".part \"$0\"",
                       out.string()},
         .detachStreams = detach});
    ASSERT_TRUE(waitForFile(out));
    std::string expected;
    for (int stream = 0; stream <= 2; ++stream) {
      const fs::path own = "/proc/self/fd/" + std::to_string(stream);
      expected += (detach ? "/dev/null" : fs::read_symlink(own).string()) + "\n";
    }
    EXPECT_EQ(readFile(out), expected) << (detach ? "detached" : "inherited");
  }
}

// The signals a process ignores, from the "SigIgn:" line of its /proc status.
unsigned long long ignoredSignals(const std::string& status) {
  const auto at = status.find("SigIgn:");
  return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + 7), nullptr, 16);
}

TEST(StartProcess, TheProgramDoesNotInheritAnIgnoredSigpipe) {
  // The command line ignores SIGPIPE, and an ignored signal survives exec.
  platform::letClosedPipesFailWrites();
  std::ifstream own("/proc/self/status");
  const std::string ownStatus{std::istreambuf_iterator<char>(own), {}};
  const unsigned long long sigpipe = 1ULL << (SIGPIPE - 1);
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
    platform::startProcess({.executable = "/bin/true", .workingFolder = temp.path() / "gone"});
    FAIL() << "started in a missing folder";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "chdir " + (temp.path() / "gone").string() + ": No such file or directory");
  }
}

}  // namespace
}  // namespace quorvalix
