#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/posix/os_error.hpp"

extern char** environ;

namespace quorvalix::platform {

namespace {

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// The caller's environment with `additions` set over it, as "NAME=value" texts.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& additions) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(additions.begin(), additions.end(), [&](const auto& a) {
      return entry.size() > a.first.size() && entry.starts_with(a.first) &&
             entry[a.first.size()] == '=';
    });
    if (!replaced) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

void startProcess(const ProcessStart& start) {
  // Everything the child needs is built before fork: between fork and exec only async-signal-safe
  // calls are allowed, and other threads may hold the allocator's lock.
  const std::string program = start.executable.string();
  const std::string folder = start.workingFolder.string();
  const bool detachStreams = start.detachStreams;
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  if (!start.environment.empty()) {
    envStrings = environmentWith(start.environment);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
  }

  // The grandchild reports a failed chdir or exec through this pipe; a clean exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throwErrno("pipe");

  // Double fork: the middle child exits at once, so the program is adopted by init and the caller
  // has no zombie to reap, whatever becomes of the program.
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int code = errno;
    closeQuietly(report[0]);
    closeQuietly(report[1]);
    throwErrno("fork", code);
  }
  if (middle == 0) {
    ::setsid();
    const pid_t child = ::fork();
    if (child != 0) ::_exit(child < 0 ? 1 : 0);
    int failure[2] = {0, 0};  // {step: 1 chdir, 2 exec; errno}
    // An ignored signal stays ignored across exec: the command line ignores SIGPIPE, the game
    // should not start with it ignored.
    ::signal(SIGPIPE, SIG_DFL);
    if (detachStreams) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        for (int stream = 0; stream <= 2; ++stream) ::dup2(null, stream);
        if (null > 2) ::close(null);
      }
    }
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
      failure[0] = 1;
      failure[1] = errno;
    } else {
      ::execve(argv[0], argv.data(), envp.empty() ? environ : envp.data());
      failure[0] = 2;
      failure[1] = errno;
    }
    [[maybe_unused]] auto written = ::write(report[1], failure, sizeof failure);
    ::_exit(127);
  }

  closeQuietly(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int failure[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(report[0], failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  closeQuietly(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    throwErrno(failure[0] == 1 ? "chdir " + folder : "exec " + program, failure[1]);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throwErrno("fork " + program, EAGAIN);
}

}  // namespace quorvalix::platform
