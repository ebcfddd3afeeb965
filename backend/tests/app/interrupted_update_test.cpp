// An update whose commit a crash cut short is finished when the launcher starts, before anything
// else reads the folder; unless another launcher is at work on the folder, which owns it.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/cross_process_lock.hpp"
#include "config/config.hpp"
#include "install/staging.hpp"
#include "platform/lock_file.hpp"
#include "tests/error_of.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

class InterruptedUpdate : public ::testing::Test, protected PlayerProfile {
 protected:
  RecordingContext ctx;

  // Version 1 installed, and a commit to version 2 stopped after its journal and its renames.
  InterruptedUpdate() {
    fs::create_directories(game / "version.txt");  // in the way of the marker, as a crash there
    fs::create_directories(stagingFolder(game) / "files");
    writeFile(game / "Quorvalix.exe", "one");
    writeFile(stagingFolder(game) / "files" / "Quorvalix.exe", "two");
    EXPECT_NE(
        errorOf([&] {
          commitStagedUpdate(game, {"2.0.0", {{"Quorvalix.exe", 3, 0}}, {"Quorvalix.exe"}, {}, {}});
        }),
        "(no error)");
    fs::remove(game / "version.txt");
  }
};

TEST_F(InterruptedUpdate, TheStartFinishesTheCommit) {
  App app("1.0.4");
  app.startup(ctx);
  EXPECT_EQ(app.GetGameVersion(), "2.0.0");
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), "two");
  EXPECT_FALSE(fs::exists(stagingFolder(game)));
}

TEST_F(InterruptedUpdate, AnotherLauncherAtWorkOnTheFolderKeepsItsCommit) {
  const fs::path lockFile = fs::path(configFilePath()).parent_path() / kInstallFolderLockFile;
  fs::create_directories(lockFile.parent_path());
  const auto other = platform::LockFile::tryLock(lockFile, LockMode::Exclusive);
  ASSERT_TRUE(other);
  App app("1.0.4");
  app.startup(ctx);
  EXPECT_TRUE(fs::exists(stagingFolder(game) / "journal.json"));
  EXPECT_EQ(app.GetGameVersion(), "");
}

}  // namespace
}  // namespace quorvalix
