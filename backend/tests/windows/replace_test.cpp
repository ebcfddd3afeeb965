// Renaming with replacement, and the executable swap of a self-update against a launcher that is
// really running.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <thread>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/windows/win32.hpp"
#include "selfupdate/apply.hpp"
#include "tests/error_of.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"
#include "tests/windows/child_report.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

TEST(MoveReplacing, ReplacesTheTargetAndNamesBothPathsOnFailure) {
  TempFolder temp;
  const fs::path from = temp.path() / "new.exe", to = temp.path() / fs::path(u8"Launcher é.exe");
  writeFile(from, "new");
  writeFile(to, "old and longer");
  platform::moveReplacing(from, to);
  EXPECT_EQ(readFile(to), "new");
  EXPECT_FALSE(fs::exists(from));

  EXPECT_EQ(errorOf([&] { platform::moveReplacing(from, to); }),
            "rename " + platform::windows::utf8(from) + " " + platform::windows::utf8(to) + ": " +
                platform::windows::systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(readFile(to), "new");
}

// Held open the way a running program holds its image: others may read it, nobody may rename it.
class HeldOpen {
 public:
  explicit HeldOpen(const fs::path& file)
      : handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(ReplaceExecutable, CopiesWhenTheSourceCannotBeRenamedAndLeavesTheSourceBehind) {
  TempFolder temp;
  const fs::path source = temp.path() / "quorvalix-launcher-update-7.exe";
  const fs::path target = temp.path() / "launcher" / "Quorvalix Launcher.exe";
  fs::create_directories(target.parent_path());
  const std::string bytes = std::string(300'000, 'x') + "end";
  writeFile(source, bytes);
  writeFile(target, "old launcher");
  {
    HeldOpen running(source);
    ASSERT_TRUE(running.holds());
    ASSERT_NE(errorOf([&] { platform::moveReplacing(source, target); }), "(no error)");
    replaceExecutable(source, target);
  }
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_EQ(readFile(source), bytes);  // it could not be deleted while in use
  EXPECT_EQ(filesIn(target.parent_path()), std::vector<std::string>{"Quorvalix Launcher.exe"});
}

TEST(ApplyLauncherUpdate, WaitsForTheRunningLauncherToEndThenSwapsAndStartsTheNewOne) {
  TempFolder temp;
  const fs::path target = temp.path() / "Quorvalix Launcher" / "launcher.exe";
  const fs::path source = temp.path() / "quorvalix-launcher-update-1.exe";
  const fs::path stop = temp.path() / "stop", oldReport = temp.path() / "old.report";
  fs::create_directories(target.parent_path());
  fs::copy_file(fs::absolute(QUORVALIX_REPORT_CHILD), target);
  // The new build differs from the old one by bytes after its image, which Windows ignores.
  fs::copy_file(fs::absolute(QUORVALIX_REPORT_CHILD), source);
  std::ofstream(source, std::ios::binary | std::ios::app) << "the newer build";
  const std::string newBytes = readFile(source);

  // The old launcher runs from the target until told to stop.
  platform::startProcess(
      {.executable = target,
       .arguments = {"--wait-for", platform::windows::utf8(stop)},
       .environment = {{"QUORVALIX_CHILD_REPORT", platform::windows::utf8(oldReport)}}});
  ASSERT_TRUE(awaitChildReport(oldReport));

  const fs::path newReport = temp.path() / "new.report";
  ScopedVariable reportVariable("QUORVALIX_CHILD_REPORT", platform::windows::utf8(newReport));
  int pauses = 0;
  ApplyServices services = ApplyServices::system();
  services.ownExecutable = [&] { return source; };
  services.sleep = [&](std::chrono::milliseconds pause) {
    EXPECT_EQ(pause, std::chrono::seconds(1));
    if (++pauses == 2) writeFile(stop, "");  // the old launcher quits after two failed attempts
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  };
  applyLauncherUpdate(target, services);

  EXPECT_GE(pauses, 2);
  EXPECT_LT(pauses, services.attempts);
  EXPECT_EQ(readFile(target), newBytes);
  EXPECT_FALSE(fs::exists(source));  // renamed away: nothing left in the temporary folder
  const auto started = awaitChildReport(newReport);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->ownPath, platform::windows::utf8(target));
  EXPECT_EQ(started->arguments, std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvalix
