#pragma once
// Starting, watching and stopping the game. The launcher keeps no record of the processes it
// starts: every question is answered by a fresh query of the machine's processes, and the game is
// any process named in gameProcessNames whose executable lies in the install folder or below it.
#include <array>
#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "bridge/events.hpp"
#include "jobs/job_runner.hpp"

namespace quorvalix {

// The image names that count as the game.
inline constexpr std::array<std::string_view, 3> gameProcessNames{"Quorvalix.exe", "ruby.exe",
                                                                  "rubyw.exe"};

// The game's executable inside `installDir` (UTF-8), by a path join that also drops redundant
// separators and "." and ".." elements.
std::filesystem::path gameExecutablePath(const std::string& installDir);

// A watcher's pauses: before its first query, and from the end of one query to the start of the
// next. Tests shorten them.
struct WatchTimings {
  std::chrono::milliseconds firstPoll{1500};
  std::chrono::milliseconds pollGap{2000};
};

inline constexpr std::string_view kGameExitedEvent = "game:exited";

// Starts one more instance of the game from the resolved install folder (detached, the install
// folder as working folder) and one watcher for it, a job of `jobs`, which emits "game:exited"
// through `events` once no game process remains. A Windows program on a system that cannot run it
// starts through the compatibility layer (game/compatibility.hpp); the first such start makes the
// layer's data, after "game:preparing". Throws when the folder cannot be resolved, the
// executable's status cannot be read (it is missing), no layer can start it, its data cannot be
// made, or it cannot be started; then no watcher runs. `events` must outlive `jobs`. Thread-safe.
void launchGame(EventSink& events, JobRunner& jobs, WatchTimings timings = {});

// Forcibly stops every game process of the resolved install folder, then what the compatibility
// layer still runs for the launcher's prefix; none running is success. Throws when the folder
// cannot be resolved or the stop fails. Thread-safe.
void stopGame();

// Whether a game process runs from the resolved install folder; a failed query counts as no.
// Throws only when the folder cannot be resolved. Thread-safe.
bool isGameRunning();

// One launch's watcher: waits, then queries until no game process runs from `installDir`, then
// emits "game:exited" once. Blocks the calling thread until then. A stop request (the launcher
// closing) ends it without the event: the game itself keeps running. Thread-safe.
void watchGameExit(EventSink& events, const std::string& installDir, WatchTimings timings = {},
                   std::stop_token stop = {});

}  // namespace quorvalix
