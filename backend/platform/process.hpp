#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace quorvalix::platform {

struct ProcessStart {
  std::filesystem::path executable;
  std::vector<std::string> arguments{};    // after the program name
  std::filesystem::path workingFolder{};   // empty: the caller's
};

// Starts a program without waiting for it and without a console window. The new process outlives
// the caller and leaves nothing for it to reap. Throws when the program cannot be started.
// Thread-safe.
void startProcess(const ProcessStart& start);

}  // namespace quorvalix::platform
