#pragma once
// A file system of a chosen size of its own, for the tests of a full disk: a tmpfs mounted for the
// test's life. Mounting needs root (as in CI); elsewhere the tests that need one say so and skip.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorvalix {

class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& where, const std::string& size) : where_(where) {
    std::filesystem::create_directories(where);
    if (geteuid() != 0 ||
        mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
      where_.clear();
    }
  }
  ~SmallFileSystem() {
    if (!where_.empty()) umount2(where_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return !where_.empty(); }
  void resize(const std::string& size) {
    ASSERT_EQ(mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT, ("size=" + size).c_str()), 0);
  }

 private:
  std::filesystem::path where_;
};

#define REQUIRE_ROOT_MOUNT(fsys) \
  if (!(fsys).mounted())         \
  GTEST_SKIP() << "needs root and a tmpfs of its own (CI runs as root): not run here"

// Writes `file` until its file system is full, leaving about `leave` bytes free: another program
// taking the room.
inline void fillUp(const std::filesystem::path& file, std::uintmax_t leave = 0) {
  const std::uintmax_t room = std::filesystem::space(file.parent_path()).available;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const std::string block(1 << 16, 'f');
  for (std::uintmax_t written = 0; out && written + leave < room; written += block.size()) {
    out.write(block.data(), static_cast<std::streamsize>(
                                std::min<std::uintmax_t>(block.size(), room - leave - written)));
  }
}

}  // namespace quorvalix
