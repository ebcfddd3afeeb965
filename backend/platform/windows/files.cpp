#include "platform/files.hpp"

#include <windows.h>

#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // No MOVEFILE_COPY_ALLOWED: across volumes this fails, and the caller decides what to do.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    windows::throwLastError("rename " + windows::utf8(from) + " " + windows::utf8(to));
  }
}

}  // namespace quorvalix::platform
