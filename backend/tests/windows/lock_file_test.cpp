// The lock file on Windows: an exclusive lock is held by one handle and refused to every other (of
// this process too), shared locks are held by any number of handles and keep an exclusive one
// out, and everything is free again once the holders close.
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
    std::optional<LockFile> held = LockFile::tryLock(path, LockMode::Exclusive);
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(LockFile::tryLock(path, LockMode::Exclusive).has_value());
    EXPECT_FALSE(LockFile::tryLock(path, LockMode::Shared).has_value());
    std::optional<LockFile> moved = std::move(held);
    held.reset();  // the moved-from object holds nothing
    EXPECT_FALSE(LockFile::tryLock(path, LockMode::Exclusive).has_value());
  }
  {
    std::optional<LockFile> first = LockFile::tryLock(path, LockMode::Shared);
    std::optional<LockFile> second = LockFile::tryLock(path, LockMode::Shared);
    EXPECT_TRUE(first.has_value() && second.has_value());
    EXPECT_FALSE(LockFile::tryLock(path, LockMode::Exclusive).has_value());
  }
  EXPECT_TRUE(LockFile::tryLock(path, LockMode::Exclusive).has_value());
  EXPECT_THROW(LockFile::tryLock(folder / "missing" / "x.lock", LockMode::Exclusive),
               std::runtime_error);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quorvalix::platform
