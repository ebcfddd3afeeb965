#pragma once
#include <filesystem>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace quorvalix::platform {

struct ProcessStart {
  std::filesystem::path executable;
  std::vector<std::string> arguments{};   // after the program name
  std::filesystem::path workingFolder{};  // empty: the caller's
  // Name and value pairs set on top of the caller's environment, replacing variables of that name.
  std::vector<std::pair<std::string, std::string>> environment{};
  // Windows: a console program gets no console window (CREATE_NO_WINDOW). Ignored elsewhere.
  bool hideConsole = true;
  // POSIX: the program's standard input and outputs go to /dev/null instead of the caller's, so a
  // program that outlives the caller never holds its terminal or the pipe a script reads. Windows
  // programs never inherit the caller's handles.
  bool detachStreams = false;
};

// Starts a program without waiting for it. The new process outlives the caller and leaves nothing
// for it to reap. Throws when the program cannot be started. Thread-safe.
void startProcess(const ProcessStart& start);

// Runs a program and waits for it to end; its exit status (128 + the signal's number when a signal
// ended it). A stop request ends the program (with what it started, where the system tells) and
// throws JobStopped. Throws when the program cannot be started. Thread-safe.
int runProcess(const ProcessStart& start, std::stop_token stop = {});

}  // namespace quorvalix::platform
