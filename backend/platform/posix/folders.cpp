#include "platform/folders.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/posix/os_error.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

// An empty variable counts as undefined, as the XDG rules ask.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

fs::path applicationDataFolder() {
  // The XDG rules treat a relative XDG_CONFIG_HOME as invalid.
  if (const char* config = variable("XDG_CONFIG_HOME"); config && *config == '/') return config;
  if (const char* home = variable("HOME")) return fs::path(home) / ".config";
  throw std::runtime_error("neither XDG_CONFIG_HOME nor HOME environment variable is defined");
}

fs::path userProfileFolder() {
  if (const char* home = variable("HOME")) return home;
  throw std::runtime_error("HOME environment variable is not defined");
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
