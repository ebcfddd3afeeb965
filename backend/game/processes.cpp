#include "game/processes.hpp"

#include <mutex>
#include <system_error>

#include "config/config.hpp"
#include "core/text.hpp"
#include "game/compatibility.hpp"
#include "game/graphics.hpp"
#include "platform/game_processes.hpp"
#include "platform/compatibility_layer.hpp"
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

// One preparation at a time: two first launches must not both make the same prefix.
std::mutex preparing;

// How the game starts: by itself, or through the compatibility layer when it is a Windows program
// this system cannot run. The layer's data is made on the first start, as a job of `jobs` (the
// launcher closing stops it), after "game:preparing" told the page that it takes a while.
platform::ProcessStart gameStart(EventSink& events, JobRunner& jobs, platform::ProcessStart game) {
  if (!platform::needsCompatibilityLayer(game.executable)) return game;
  const platform::CompatibilityLayer layer = layerForGame();
  const fs::path data = launcherDataFolder();
  std::lock_guard lock(preparing);
  if (platform::layerNeedsPreparing(layer, data)) {
    events.emit(kGamePreparingEvent, {});
    jobs.run([&](std::stop_token stop) { platform::prepareLayer(layer, data, std::move(stop)); });
  }
  return platform::throughLayer(layer, data, game);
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
  platform::startProcess(gameStart(events, jobs,
                                   {.executable = executable,
                                    .workingFolder = pathFromUtf8(installDir),
                                    .environment = preferenceEnvironment(executable),
                                    .hideConsole = false,
                                    .detachStreams = true}));
  jobs.start([&events, installDir, timings](std::stop_token stop) {
    watchGameExit(events, installDir, timings, std::move(stop));
  });
}

void stopGame() {
  platform::killProcesses(gameProcessNames, pathFromUtf8(resolveInstallDir()));
  // What Wine still runs for the launcher's prefix (its server, the services it started) goes too,
  // so that nothing of ours is left. Nothing to do where no layer is used or none was ever made.
  if (!platform::compatibilityLayersUsed()) return;
  try {
    platform::endLayerProcesses(layerForGame(), launcherDataFolder());
  } catch (const std::exception&) {
    // No layer to be found: none of its processes can be running.
  }
}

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
