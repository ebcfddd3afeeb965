/*
 * Creates a uniquely named file and holds its descriptor until `close` or destruction. The
 * constructor sets both `path_` and `handle_`; writing and truncating use the descriptor, while
 * reading back and deleting go through the path.
 */
#include "platform/temporary_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/posix/os_error.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

fs::path temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? fs::path(folder) : fs::path("/tmp");
}

TemporaryFile::TemporaryFile(std::string_view prefix, std::string_view suffix) {
  const fs::path folder = temporaryFolder();
  std::random_device random;
  // A name someone else took is skipped; a failure of another kind ends the attempts at once.
  for (int attempt = 0;; ++attempt) {
    path_ = folder / (std::string(prefix) + std::to_string(random()) + std::string(suffix));
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      handle_ = fd;
      return;
    }
    // Attempts count from 0, so the 10001st name already taken ends in an error too.
    if (errno != EEXIST || attempt == 10000) throwErrno("open " + path_.string());
  }
}

TemporaryFile::~TemporaryFile() {
  close();
  if (!kept_) ::unlink(path_.c_str());
}

void TemporaryFile::write(std::string_view bytes) {
  // The system may accept only part of the bytes: if 4096 of 10000 are taken, the next round
  // offers the remaining 5904.
  while (!bytes.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwErrno("write " + path_.string());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TemporaryFile::truncate() {
  // `ftruncate` leaves the write position alone; without the seek, the next write would leave a
  // gap of zeros before it.
  if (::ftruncate(static_cast<int>(handle_), 0) != 0 ||
      ::lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0) {
    throwErrno("truncate " + path_.string());
  }
}

void TemporaryFile::close() noexcept {
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::string TemporaryFile::readBack() const {
  // `handle_` is write-only, so reading needs its own descriptor, which also works after `close`.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwErrno("open " + path_.string());
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first because `::close` may change `errno`.
      const int code = errno;
      ::close(fd);
      throwErrno("read " + path_.string(), code);
    }
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace quorvalix::platform
