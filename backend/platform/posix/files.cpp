/*
 * Renames one path over another and turns a failure into an exception.
 */
#include "platform/files.hpp"

#include <cstdio>

#include "platform/posix/os_error.hpp"

namespace quorvalix::platform {

void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // An existing `to` is replaced atomically; across file systems this fails with EXDEV, as rename
  // never copies.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    throwErrno("rename " + from.string() + " " + to.string());
  }
}

}  // namespace quorvalix::platform
