// The apply process for real: the built launcher started with the update-apply switch replaces
// the target and starts it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/temp_folder.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

struct Finished {
  int status = -1;
  std::string output;  // standard output and error of the process and of all it started
};

// Runs `argv` without a display and collects what it and its descendants print until the last
// of them has closed the pipe.
Finished runWithoutDisplay(const std::vector<std::string>& argv) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) {
      envStrings.emplace_back(*e);
    }
  }
  std::vector<char*> env, args;
  for (auto& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) throw std::runtime_error("spawn failed");

  Finished finished;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    finished.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  ::waitpid(pid, &finished.status, 0);
  return finished;
}

TEST(ApplyProcess, ReplacesTheTargetAndStartsIt) {
  const std::string launcher = readFile(QUORVALIX_LAUNCHER);
  TempFolder here;
  TempFolder shm("/dev/shm");
  // Same file system (a rename) and across file systems (the copy fallback).
  for (const fs::path& downloads : {here.path(), shm.path()}) {
    SCOPED_TRACE(downloads.string());
    const fs::path source = downloads / "quorvalix-launcher-update-1.exe";
    const fs::path target = here.path() / "My Launcher" / "quorvalix-launcher";
    fs::create_directories(target.parent_path());
    writeFile(target, "#!/bin/sh\necho old launcher\n");
    writeFile(source, launcher);
    fs::permissions(source, fs::perms(0755));

    const Finished run = runWithoutDisplay(
        {source.string(), "--quorvalix-update-apply", target.string(), "ignored extra"});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(readFile(target) == launcher) << "target is not the new launcher";
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_FALSE(fs::exists(source));
    // The started launcher had no display, so its shell said so: proof that it ran.
    EXPECT_NE(run.output.find("Error: cannot open the display"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("old launcher"), std::string::npos);
    fs::remove(target);
  }
}

}  // namespace
}  // namespace quorvalix
