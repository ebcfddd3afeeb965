// The executable swap between two POSIX file systems, where only a copy can do the work.
#include <gtest/gtest.h>

#include "selfupdate/apply.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// Checks that the fallback for a rename that cannot cross devices delivers whole content and the
// right mode.
TEST(ReplaceExecutable, CopiesAcrossFileSystemsAndKeepsTheExecutableBit) {
  TempFolder temp;
  TempFolder other("/dev/shm");
  // On a single file system a rename would succeed and the copy would go untested, so the test
  // skips.
  if (sameFileSystem(other.path(), temp.path())) {
    GTEST_SKIP() << "/dev/shm and the temporary folder are one file system here";
  }
  const fs::path target = temp.path() / "launcher" / "Quorvalix Launcher.exe";
  fs::create_directories(target.parent_path());
  writeFile(target, "old launcher, somewhat longer");
  const fs::path remote = other.path() / "update.exe";
  // The "end" after 300,000 equal bytes shows whether the tail arrived.
  writeFile(remote, std::string(300000, 'x') + "end");
  replaceExecutable(remote, target);
  EXPECT_EQ(readFile(target), std::string(300000, 'x') + "end");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
  // A partial or temporary file left beside the target would show up here.
  EXPECT_EQ(filesIn(target.parent_path()), std::vector<std::string>{"Quorvalix Launcher.exe"});
}

}  // namespace
}  // namespace quorvalix
