#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "jobs/job_runner.hpp"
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

// A program's arguments and environment, built before fork: between fork and exec only
// async-signal-safe calls are allowed, and other threads may hold the allocator's lock.
struct PreparedStart {
  std::string program;
  std::string folder;
  std::vector<std::string> argStrings;
  std::vector<char*> argv;
  std::vector<std::string> envStrings;
  std::vector<char*> envp;

  explicit PreparedStart(const ProcessStart& start)
      : program(start.executable.string()), folder(start.workingFolder.string()) {
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), start.arguments.begin(), start.arguments.end());
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!start.environment.empty()) {
      envStrings = environmentWith(start.environment);
      for (auto& e : envStrings) envp.push_back(e.data());
      envp.push_back(nullptr);
    }
  }
};

// In the child: the streams, the folder, then the program. A failed step is written to `report`
// as {step: 1 chdir, 2 exec; errno}. Never returns.
[[noreturn]] void execInChild(const PreparedStart& p, bool detachStreams, int report) {
  int failure[2] = {0, 0};
  // An ignored signal stays ignored across exec: the command line ignores SIGPIPE, the programs
  // it starts should not start with it ignored.
  ::signal(SIGPIPE, SIG_DFL);
  if (detachStreams) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      for (int stream = 0; stream <= 2; ++stream) ::dup2(null, stream);
      if (null > 2) ::close(null);
    }
  }
  if (!p.folder.empty() && ::chdir(p.folder.c_str()) != 0) {
    failure[0] = 1;
    failure[1] = errno;
  } else {
    ::execve(p.argv[0], p.argv.data(), p.envp.empty() ? environ : p.envp.data());
    failure[0] = 2;
    failure[1] = errno;
  }
  [[maybe_unused]] auto written = ::write(report, failure, sizeof failure);
  ::_exit(127);
}

// Reads the child's report once exec closed the pipe, or the child ended: throws its failure.
void throwReportedFailure(const PreparedStart& p, int report) {
  int failure[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(report, failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  closeQuietly(report);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    throwErrno(failure[0] == 1 ? "chdir " + p.folder : "exec " + p.program, failure[1]);
  }
}

// A fork with a pipe through which the child reports a failed chdir or exec (a clean exec closes
// it): the child writes to `writeEnd`; the parent, whose copy of that end is closed, reads
// `readEnd`.
struct ReportedFork {
  pid_t pid;
  int readEnd;
  int writeEnd;
};

ReportedFork forkWithReport() {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throwErrno("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int code = errno;
    closeQuietly(report[0]);
    closeQuietly(report[1]);
    throwErrno("fork", code);
  }
  if (pid > 0) closeQuietly(report[1]);
  return {pid, report[0], report[1]};
}

}  // namespace

void startProcess(const ProcessStart& start) {
  const PreparedStart prepared(start);
  const bool detachStreams = start.detachStreams;
  // Double fork: the middle child exits at once, so the program is adopted by init and the caller
  // has no zombie to reap, whatever becomes of the program.
  const ReportedFork middle = forkWithReport();
  if (middle.pid == 0) {
    ::setsid();
    const pid_t child = ::fork();
    if (child != 0) ::_exit(child < 0 ? 1 : 0);
    execInChild(prepared, detachStreams, middle.writeEnd);
  }
  int status = 0;
  while (::waitpid(middle.pid, &status, 0) < 0 && errno == EINTR) {
  }
  throwReportedFailure(prepared, middle.readEnd);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throwErrno("fork " + prepared.program, EAGAIN);
  }
}

int runProcess(const ProcessStart& start, std::stop_token stop) {
  const PreparedStart prepared(start);
  const ReportedFork forked = forkWithReport();
  const pid_t child = forked.pid;
  if (child == 0) {
    // A group of its own, so that a stop ends what it started too.
    ::setpgid(0, 0);
    execInChild(prepared, start.detachStreams, forked.writeEnd);
  }
  ::setpgid(child, child);  // also here: whichever runs first
  try {
    throwReportedFailure(prepared, forked.readEnd);
  } catch (...) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw;
  }
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ended < 0 && errno != EINTR) throwErrno("wait " + prepared.program);
    if (stop.stop_requested()) {
      ::kill(-child, SIGKILL);
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
      throw JobStopped();
    }
    ::usleep(20'000);
  }
}

}  // namespace quorvalix::platform
