/*
 * Lets go of the lock held on destruction, and before taking over another's handle.
 */
#include "platform/lock_file.hpp"

namespace quorvalix::platform {

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

LockFile::~LockFile() { close(); }

}  // namespace quorvalix::platform
