/*
 * Checks how a started launcher recognises that it should act as the apply process, and how it
 * then puts itself in the target's place. The parsing cases stand alone; the rest share a fixture
 * with a source and a target in one temporary folder. Replacement is tried directly first, then
 * through applyLauncherUpdate, whose services are the real ones except for its own path, the pause
 * and the start. An ApplyRecord collects those pauses and starts, so thirty attempts take no real
 * time and nothing is launched.
 */
#include "selfupdate/apply.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

TEST(UpdateApplySwitch, RecognisedOnlyFirstExactAndWithAPath) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    std::optional<fs::path> target;
  };
  const Case cases[] = {
      {{"--quorvalix-update-apply", "/opt/q/launcher"}, fs::path("/opt/q/launcher")},
      {{"--quorvalix-update-apply", "/opt/my games/launcher", "extra", "--more"},
       fs::path("/opt/my games/launcher")},
      {{"--quorvalix-update-apply"}, std::nullopt},  // no path: the normal window
      {{"--automation", "--quorvalix-update-apply", "/x"}, std::nullopt},
      {{"--Quorvalix-Update-Apply", "/x"}, std::nullopt},
      {{"--quorvalix-update-apply=/x"}, std::nullopt},
      {{"--quorvalix-update-apply ", "/x"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::ostringstream shown;
    // Brackets around each argument make a trailing space, as in one of the cases, visible in a
    // failure.
    for (const auto& a : c.args) shown << '[' << a << ']';
    EXPECT_EQ(updateApplyTarget(c.args), c.target) << shown.str();
  }
}

class ReplaceExecutableTest : public ::testing::Test {
 protected:
  TempFolder temp;
  // Both paths are built from temp, so temp has to be declared before them.
  fs::path source = temp.path() / "quorvalix-launcher-update-1.exe";
  fs::path target = temp.path() / "launcher" / "Quorvalix Launcher.exe";

  void SetUp() override {
    fs::create_directories(target.parent_path());
    writeFile(source, "new launcher");
    // The old text is longer than the new one, so overwriting without truncating would leave a
    // visible tail.
    writeFile(target, "old launcher, somewhat longer");
  }
};

TEST_F(ReplaceExecutableTest, RenamesWithinOneFileSystem) {
  replaceExecutable(source, target);
  EXPECT_EQ(readFile(target), "new launcher");
  EXPECT_FALSE(fs::exists(source));
}

TEST_F(ReplaceExecutableTest, AFailedCopyLeavesTheTargetAsItWas) {
  fs::remove(source);
  EXPECT_ANY_THROW(replaceExecutable(source, target));
  EXPECT_EQ(readFile(target), "old launcher, somewhat longer");
  EXPECT_EQ(filesIn(target.parent_path()), std::vector<std::string>{"Quorvalix Launcher.exe"});
}

// What applyLauncherUpdate did, with the real replacement and the clock and start recorded.
struct ApplyRecord {
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<fs::path> started;
};

// The returned services hold a reference to `record`, which must outlive them; `self` is copied.
// The replacement stays the system's.
ApplyServices recordingServices(const fs::path& self, ApplyRecord& record,
                                std::function<void(int)> afterSleep = {}) {
  ApplyServices services = ApplyServices::system();
  services.ownExecutable = [self] { return self; };
  services.sleep = [&record, afterSleep](std::chrono::milliseconds pause) {
    record.sleeps.push_back(pause);
    // The callback gets the number of pauses so far, this one included: 1 after the first failed
    // attempt.
    if (afterSleep) afterSleep(static_cast<int>(record.sleeps.size()));
  };
  services.start = [&record](const fs::path& program) { record.started.push_back(program); };
  return services;
}

TEST_F(ReplaceExecutableTest, ApplyRetriesUntilTheTargetCanBeReplacedThenStartsIt) {
  // A busy target: a folder with something in it can be neither renamed over nor copied over.
  fs::remove(target);
  fs::create_directories(target / "busy");
  ApplyRecord record;
  applyLauncherUpdate(target, recordingServices(source, record, [&](int sleeps) {
                        // Attempts one to three fail; the third pause clears the way and the
                        // fourth succeeds, hence three sleeps of one second.
                        if (sleeps == 3) fs::remove_all(target);  // the old launcher has ended
                      }));
  EXPECT_EQ(record.sleeps, std::vector<std::chrono::milliseconds>(3, std::chrono::seconds(1)));
  EXPECT_EQ(readFile(target), "new launcher");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(record.started, std::vector<fs::path>{target});
}

TEST_F(ReplaceExecutableTest, ApplyGivesUpAfterThirtyAttemptsAndStartsTheOldLauncher) {
  fs::remove(target);
  fs::create_directories(target / "busy");
  ApplyRecord record;
  applyLauncherUpdate(target, recordingServices(source, record));
  EXPECT_EQ(record.sleeps.size(), 30u);  // every failed attempt is followed by its pause
  EXPECT_EQ(readFile(source), "new launcher");
  // The one name left is the busy folder itself, so the failed attempts left no partial file
  // beside it.
  EXPECT_EQ(filesIn(target.parent_path()), std::vector<std::string>{"Quorvalix Launcher.exe"});
  EXPECT_EQ(record.started, std::vector<fs::path>{target});
}

TEST_F(ReplaceExecutableTest, ApplyWithoutItsOwnPathReplacesAndStartsNothing) {
  ApplyRecord record;
  ApplyServices services = recordingServices(source, record);
  // The exception must end inside applyLauncherUpdate; if it escaped, the test would fail here.
  services.ownExecutable = []() -> fs::path { throw std::runtime_error("no /proc"); };
  applyLauncherUpdate(target, services);
  EXPECT_EQ(readFile(target), "old launcher, somewhat longer");
  EXPECT_TRUE(record.started.empty());
  EXPECT_TRUE(record.sleeps.empty());
}

}  // namespace
}  // namespace quorvalix
