#include "platform/folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/posix/os_error.hpp"
#include "platform/temporary_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

// An empty variable counts as undefined, as the XDG rules ask.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The folder named by the XDG variable `name`, else `fallback` in the home folder. The XDG rules
// treat a relative value as invalid.
fs::path xdgFolder(const char* name, const char* fallback) {
  if (const char* folder = variable(name); folder && *folder == '/') return folder;
  if (const char* home = variable("HOME")) return fs::path(home) / fallback;
  throw std::runtime_error(std::string("neither ") + name +
                           " nor HOME environment variable is defined");
}

}  // namespace

fs::path applicationDataFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

fs::path cacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

fs::path dataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

fs::path userProfileFolder() {
  if (const char* home = variable("HOME")) return home;
  throw std::runtime_error("HOME environment variable is not defined");
}

fs::path privateRuntimeFolder() {
  // The runtime folder is the user's own (0700) by the XDG rules, so a folder inside it needs no
  // check.
  if (const char* runtime = variable("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    const fs::path folder = fs::path(runtime) / "quorvalix-launcher";
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return folder;
  }
  const fs::path folder = temporaryFolder() / ("quorvalix-launcher-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throwErrno("mkdir " + folder.string());
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) throwErrno("stat " + folder.string());
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
    throw std::runtime_error(folder.string() + " is not a private folder of this user");
  }
  return folder;
}

void makeFolders(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return;
    throwErrno("mkdir " + folder.string(), ENOTDIR);
  }
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) makeFolders(parent);
  if (::mkdir(folder.c_str(), 0755) != 0) {
    const int code = errno;
    // Someone else may have made it in the meantime.
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    throwErrno("mkdir " + folder.string(), code);
  }
}

}  // namespace quorvalix::platform
