#include "game/processes.hpp"

#include <system_error>

#include "config/config.hpp"
#include "core/text.hpp"
#include "game/graphics.hpp"
#include "platform/game_processes.hpp"
#include "platform/gpu_preference.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

fs::path gameExecutablePath(const std::string& installDir) {
  return (pathFromUtf8(installDir) / "Quorvalix.exe").lexically_normal();
}

namespace {

// Without a configuration folder no preference can have been stored: the game starts without one.
std::vector<std::pair<std::string, std::string>> preferenceEnvironment(const fs::path& executable) {
  try {
    return platform::gpuPreferenceEnvironment(gpuPreferenceStoreFolder(), executable);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

void launchGame(EventSink& events, JobRunner& jobs, WatchTimings timings) {
  const std::string installDir = resolveInstallDir();
  const fs::path executable = gameExecutablePath(installDir);
  std::error_code failed;
  const fs::file_status status = fs::status(executable, failed);
  if (!failed && !fs::exists(status)) {
    failed = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (failed) throw std::system_error(failed, "stat " + utf8FromPath(executable));
  platform::startProcess({.executable = executable,
                          .workingFolder = pathFromUtf8(installDir),
                          .environment = preferenceEnvironment(executable),
                          .hideConsole = false,
                          .detachStreams = true});
  jobs.start([&events, installDir, timings](std::stop_token stop) {
    watchGameExit(events, installDir, timings, std::move(stop));
  });
}

void stopGame() { platform::killProcesses(gameProcessNames, pathFromUtf8(resolveInstallDir())); }

bool isGameRunning() {
  return platform::anyProcessRunning(gameProcessNames, pathFromUtf8(resolveInstallDir()));
}

void watchGameExit(EventSink& events, const std::string& installDir, WatchTimings timings,
                   std::stop_token stop) {
  const fs::path folder = pathFromUtf8(installDir);
  if (!sleepUnlessStopped(stop, timings.firstPoll)) return;
  while (platform::anyProcessRunning(gameProcessNames, folder)) {
    if (!sleepUnlessStopped(stop, timings.pollGap)) return;
  }
  events.emit(kGameExitedEvent, {});
}

}  // namespace quorvalix
