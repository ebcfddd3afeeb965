// The lock file on Windows: held by one handle, refused to every other (of this process too), and
// free again once the holder closes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/lock_file.hpp"
#include "platform/temporary_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

TEST(LockFile, IsRefusedWhileHeldAndFreeOnceClosed) {
  const fs::path folder = temporaryFolder() / "quorvalix-lock-test";
  fs::create_directories(folder);
  const fs::path path = folder / "install-folder.lock";
  {
    std::optional<LockFile> held = LockFile::tryLock(path);
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(LockFile::tryLock(path).has_value());
    std::optional<LockFile> moved = std::move(held);
    held.reset();  // the moved-from object holds nothing
    EXPECT_FALSE(LockFile::tryLock(path).has_value());
  }
  EXPECT_TRUE(LockFile::tryLock(path).has_value());
  EXPECT_THROW(LockFile::tryLock(folder / "missing" / "x.lock"), std::runtime_error);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quorvalix::platform
