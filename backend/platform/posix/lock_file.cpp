#include "platform/lock_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/os_error.hpp"

namespace quorvalix::platform {

// flock rather than fcntl's record locks: flock belongs to the open file, so a second open in the
// same process is refused too (but for shared locks, which any number may hold), and closing
// another descriptor of the file does not drop it.
std::optional<LockFile> LockFile::tryLock(const std::filesystem::path& path, LockMode mode) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throwErrno("open " + path.string());
  if (::flock(fd, (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return std::nullopt;
    throwErrno("lock " + path.string(), code);
  }
  return LockFile(fd);
}

void LockFile::close() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing the file drops its lock
  handle_ = -1;
}

}  // namespace quorvalix::platform
