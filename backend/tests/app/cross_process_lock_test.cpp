// The lock shared with other launcher processes: two locks on the same file stand for two
// processes. Shared holders join, an exclusive one is alone, a refusal says which kind is in the
// way; and the lock never fails the work for its folder: without a usable configuration folder it
// moves to the private runtime folder, and without that it keeps this process's threads apart
// alone. Also built for Windows and run under wine.
#include "app/cross_process_lock.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

constexpr std::string_view kLockName = "test-work.lock";

class CrossProcessLockTest : public ::testing::Test {
 protected:
  TempFolder temp;
  ScopedVariable appData{kAppDataVariable, (temp.path() / "config").string()};
  ScopedVariable temporary{kTemporaryFolderVariable, (temp.path() / "tmp").string()};
  // The runtime folder is looked at first when there is one; these tests use the temporary one.
  ScopedVariable runtime{"XDG_RUNTIME_DIR", std::nullopt};
  CrossProcessLock one{kLockName};
  CrossProcessLock other{kLockName};

  CrossProcessLockTest() { fs::create_directories(temp.path() / "tmp"); }

  // The lock files made anywhere under the test's folder.
  std::vector<fs::path> lockFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
      if (entry.path().filename() == kLockName) found.push_back(entry.path());
    }
    return found;
  }

  // Both processes' views of the lock: shared with shared, exclusive alone, and a refusal that
  // names the kind of holder.
  void expectProcessesKeptApart() {
    ASSERT_EQ(one.tryAcquire(LockMode::Shared), LockRequest::Taken);
    EXPECT_EQ(one.tryAcquire(LockMode::Shared), LockRequest::Taken);
    EXPECT_EQ(other.tryAcquire(LockMode::Shared), LockRequest::Taken);
    other.release();
    EXPECT_EQ(other.tryAcquire(LockMode::Exclusive), LockRequest::HeldShared);
    one.release();
    EXPECT_EQ(other.tryAcquire(LockMode::Exclusive), LockRequest::HeldShared);  // one holder left
    one.release();

    ASSERT_EQ(other.tryAcquire(LockMode::Exclusive), LockRequest::Taken);
    EXPECT_EQ(one.tryAcquire(LockMode::Shared), LockRequest::HeldExclusive);
    EXPECT_EQ(one.tryAcquire(LockMode::Exclusive), LockRequest::HeldExclusive);
    EXPECT_EQ(other.tryAcquire(LockMode::Shared), LockRequest::HeldExclusive);
    other.release();
    EXPECT_EQ(one.tryAcquire(LockMode::Exclusive), LockRequest::Taken);
    one.release();
  }
};

TEST_F(CrossProcessLockTest, KeepsProcessesApartThroughTheConfigurationFolder) {
  expectProcessesKeptApart();
  EXPECT_EQ(lockFiles(), std::vector<fs::path>{temp.path() / "config" / "QuorvalixLauncher" /
                                               std::string(kLockName)});
}

TEST_F(CrossProcessLockTest, MovesToThePrivateFolderWhenTheConfigurationFolderCannotBeUsed) {
  std::ofstream(temp.path() / "a file") << "in the way";
  struct Case {
    const char* what;
    std::optional<std::string> appData;
  };
  const Case cases[] = {
      {"undefined", std::nullopt},
      {"cannot be made", (temp.path() / "a file" / "config").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedVariable brokenAppData{kAppDataVariable, c.appData};
    // Without a profile folder either, where that is how the folder is undefined.
    const ScopedVariable profile{kProfileVariable,
                                 c.appData || kAppDataVariable == std::string("AppData")
                                     ? std::optional<std::string>(temp.path().string())
                                     : std::nullopt};
    expectProcessesKeptApart();
    const std::vector<fs::path> files = lockFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path().parent_path(), temp.path() / "tmp");
  }
}

TEST_F(CrossProcessLockTest, KeepsThisProcessApartAloneWhenNoFolderCanBeUsed) {
  std::ofstream(temp.path() / "a file") << "in the way";
  const ScopedVariable brokenAppData{kAppDataVariable, (temp.path() / "a file" / "c").string()};
  const ScopedVariable brokenTemporary{kTemporaryFolderVariable,
                                       (temp.path() / "a file" / "t").string()};
  ASSERT_EQ(one.tryAcquire(LockMode::Exclusive), LockRequest::Taken);
  EXPECT_EQ(one.tryAcquire(LockMode::Shared), LockRequest::HeldExclusive);
  one.release();
  ASSERT_EQ(one.tryAcquire(LockMode::Shared), LockRequest::Taken);
  EXPECT_EQ(one.tryAcquire(LockMode::Exclusive), LockRequest::HeldShared);
  one.release();
  EXPECT_TRUE(lockFiles().empty());
}

}  // namespace
}  // namespace quorvalix
