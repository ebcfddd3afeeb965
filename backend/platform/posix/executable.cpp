#include "platform/executable.hpp"

#include <system_error>

#include "platform/posix/os_error.hpp"

namespace quorvalix::platform {

std::filesystem::path ownExecutablePath() {
  std::error_code ec;
  // The kernel's link already names the resolved file.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throwErrno("readlink /proc/self/exe", ec.value());
  return path;
}

}  // namespace quorvalix::platform
