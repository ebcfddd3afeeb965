#include "platform/executable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::optional<std::string> replaceRefusal(const std::filesystem::path& executable) {
  // A launcher in a folder the player cannot change was put there by someone else, normally the
  // system's package manager, which also brings its updates.
  constexpr const char* kRemedy =
      "; a launcher installed there is updated by the system's package manager (or install it "
      "for this user under ~/.local)";
  const std::filesystem::path folder = executable.parent_path();
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) {
      return "this user may not change its folder " + folder.string() + kRemedy;
    }
    return "its folder " + folder.string() + " cannot be used: " + std::strerror(error);
  }
  // In a folder with the sticky bit only the owner of a file (or of the folder) may replace it.
  struct stat folderFacts {
  }, fileFacts{};
  if (::stat(folder.c_str(), &folderFacts) != 0) {
    return "its folder " + folder.string() + " cannot be used: " + std::strerror(errno);
  }
  if (::stat(executable.c_str(), &fileFacts) != 0) {
    return "it cannot be found: " + std::string(std::strerror(errno));
  }
  const uid_t me = ::geteuid();
  if ((folderFacts.st_mode & S_ISVTX) != 0 && me != 0 && folderFacts.st_uid != me &&
      fileFacts.st_uid != me) {
    return "it belongs to another user and its folder " + folder.string() +
           " lets only a file's owner replace it" + kRemedy;
  }
  return std::nullopt;
}

}  // namespace quorvalix::platform
