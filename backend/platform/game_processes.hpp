#pragma once
// Questions about running programs, asked afresh of the system on every call: nothing is kept of
// the processes between calls.
#include <filesystem>
#include <span>
#include <string_view>

namespace quorvalix::platform {

// True when a process whose image name is one of `names` (any letter case) runs from an executable
// in `folder` or below it; on a system that runs Windows programs through Wine, the program a Wine
// process runs counts as its executable. Never throws: an empty folder, or a query that fails,
// gives false. Thread-safe.
bool anyProcessRunning(std::span<const std::string_view> names,
                       const std::filesystem::path& folder);

// Stops, forcibly and at once, every process that anyProcessRunning would count. An empty folder,
// or no such process, is success. Throws with the system's text when the query or a stop fails.
// Thread-safe.
void killProcesses(std::span<const std::string_view> names, const std::filesystem::path& folder);

}  // namespace quorvalix::platform
