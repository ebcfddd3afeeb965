// Game processes from /proc: a process counts when the file name of its executable is one of the
// names and the executable lies in the folder or below it. A Windows game runs under Wine: its
// process's executable is Wine's loader, and the program it runs is the first word of its command
// line, as Wine was given it (a Linux path, relative to the working folder or not) or as Windows
// code named it (a Windows path, where Z: is the Linux root).
#include "platform/game_processes.hpp"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/text.hpp"
#include "platform/posix/os_error.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

// The folder as the kernel writes executable paths (absolute, links resolved), ended with a
// separator so that a sibling whose name merely extends it (Game2 beside Game) never matches.
std::string folderPrefix(const fs::path& folder) {
  std::error_code failed;
  fs::path real = fs::weakly_canonical(fs::absolute(folder), failed);
  if (failed) real = fs::absolute(folder).lexically_normal();
  std::string prefix = real.string();
  if (!prefix.ends_with('/')) prefix += '/';
  return prefix;
}

// Wine's loader: wine, wine64 and their preloaders, wherever the build lives (Proton's too).
bool isWineLoader(std::string_view fileName) {
  return fileName == "wine" || fileName == "wine64" || fileName == "wine-preloader" ||
         fileName == "wine64-preloader";
}

// The Linux path of the program a Wine process runs, from its command line's first word; empty
// when it cannot be told (a drive other than Z:, which lies inside a prefix, never in an install
// folder).
std::string programUnderWine(const std::string& id) {
  std::ifstream in("/proc/" + id + "/cmdline", std::ios::binary);
  std::string first;
  if (!std::getline(in, first, '\0') || first.empty()) return {};
  if (first.size() > 2 && (first[0] == 'Z' || first[0] == 'z') && first[1] == ':' &&
      (first[2] == '\\' || first[2] == '/')) {
    first = first.substr(2);
    std::replace(first.begin(), first.end(), '\\', '/');
  } else if (first.size() > 1 && first[1] == ':') {
    return {};
  }
  if (first.front() != '/') {
    char folder[PATH_MAX];
    const std::string link = "/proc/" + id + "/cwd";
    const ssize_t length = ::readlink(link.c_str(), folder, sizeof folder);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof folder)) return {};
    first = std::string(folder, static_cast<std::size_t>(length)) + "/" + first;
  }
  // As the kernel would name it: links resolved, "." and ".." gone.
  std::error_code failed;
  const fs::path real = fs::weakly_canonical(first, failed);
  return failed ? fs::path(first).lexically_normal().string() : real.string();
}

// The identifiers of the matching processes. Throws when /proc cannot be read.
std::vector<pid_t> matchingProcesses(std::span<const std::string_view> names,
                                     const fs::path& folder) {
  const std::string prefix = folderPrefix(folder);
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) throwErrno("open /proc");
  std::vector<pid_t> found;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(proc);
    if (entry == nullptr) {
      const int code = errno;
      ::closedir(proc);
      if (code != 0) throwErrno("read /proc", code);
      return found;
    }
    const std::string_view id(entry->d_name);
    if (id.empty() ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::string(id) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // Gone since the listing, a kernel thread, a zombie or another user's: none of them is ours.
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) continue;
    std::string executable(target, static_cast<std::size_t>(length));
    if (isWineLoader(executable.substr(executable.rfind('/') + 1))) {
      executable = programUnderWine(std::string(id));
    }
    if (!executable.starts_with(prefix)) continue;
    const std::string_view fileName =
        std::string_view(executable).substr(executable.rfind('/') + 1);
    if (std::any_of(names.begin(), names.end(), [&](std::string_view name) {
          return equalIgnoringAsciiCase(fileName, name);
        })) {
      found.push_back(static_cast<pid_t>(std::stol(std::string(id))));
    }
  }
}

}  // namespace

bool anyProcessRunning(std::span<const std::string_view> names, const fs::path& folder) {
  if (folder.empty()) return false;
  try {
    return !matchingProcesses(names, folder).empty();
  } catch (const std::exception&) {
    return false;  // a failed query counts as no process
  }
}

void killProcesses(std::span<const std::string_view> names, const fs::path& folder) {
  if (folder.empty()) return;
  // Like a forced stop of each in turn: one that fails does not spare the others.
  int failedPid = 0, failure = 0;
  for (const pid_t pid : matchingProcesses(names, folder)) {
    if (::kill(pid, SIGKILL) != 0 && errno != ESRCH && failure == 0) {
      failure = errno;
      failedPid = pid;
    }
  }
  if (failure != 0) throwErrno("kill " + std::to_string(failedPid), failure);
}

}  // namespace quorvalix::platform
