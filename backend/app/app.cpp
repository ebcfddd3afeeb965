#include "app/app.hpp"

#include "install/staging.hpp"

namespace quorvalix {

void App::DownloadGame() {
  changeInstallFolder([this, limit = downloadSpeedLimit()](std::stop_token stop) {
    downloadGame(shell(), feed_.apiBase, feed_.gameRepo, std::move(stop), {}, limit);
  });
}

void App::DownloadGameVersion(const std::string& tag) {
  changeInstallFolder([this, &tag, limit = downloadSpeedLimit()](std::stop_token stop) {
    downloadGameVersion(shell(), feed_.apiBase, feed_.gameRepo, tag, std::move(stop), {}, limit);
  });
}

void App::MoveInstallDir(const std::string& newDir) {
  changeInstallFolder(
      [this, &newDir](std::stop_token stop) { moveInstallDir(shell(), newDir, std::move(stop)); });
}

UninstallReport App::uninstall() {
  return changeInstallFolder([](std::stop_token stop) { return uninstallGame(std::move(stop)); });
}

GameFilesReport App::VerifyGameFiles() {
  const LockedWork locked(installFolder_, LockMode::Shared,
                          {.bySharedWork = {}, .byExclusiveWork = kVerifyWhileInstallFolderBusy});
  return jobs_.run(
      [this](std::stop_token stop) { return verifyGameFiles(shell(), std::move(stop)); });
}

GameFilesReport App::RepairGameFiles() {
  return changeInstallFolder([this, limit = downloadSpeedLimit()](std::stop_token stop) {
    return repairGameFiles(shell(), feed_.apiBase, feed_.gameRepo, std::move(stop), {}, limit);
  });
}

void App::finishInterruptedUpdate() noexcept {
  try {
    // The lock only when there is something to finish: every start taking it, even briefly,
    // would refuse the work of a launcher started at the same moment.
    if (!hasUnfinishedCommit(pathFromUtf8(resolveInstallDir()))) return;
    if (installFolder_.tryAcquire(LockMode::Exclusive) != LockRequest::Taken) return;
    try {
      completeInterruptedCommit(pathFromUtf8(resolveInstallDir()));
    } catch (const std::exception&) {
    }
    installFolder_.release();
  } catch (const std::exception&) {
  }
}

void App::LaunchGame() {
  // Held only while the game starts: a game running from a folder under change would read a
  // half-written installation. Shared: every launch starts one more game, however close together.
  const LockedWork locked(installFolder_, LockMode::Shared,
                          {.bySharedWork = {}, .byExclusiveWork = kLaunchWhileInstallFolderBusy});
  launchGame(shell(), jobs_, watch_);
}

void App::UpdateLauncher() {
  const LockedWork locked(
      launcherUpdate_, LockMode::Exclusive,
      {.bySharedWork = kLauncherUpdateBusy, .byExclusiveWork = kLauncherUpdateBusy});
  jobs_.run([this, limit = downloadSpeedLimit()](std::stop_token stop) {
    updateLauncher(shell(), launcherVersion_, feed_.apiBase, feed_.launcherRepo, updates_,
                   std::move(stop), limit);
  });
  // The apply process waits for this executable to be released.
  shell().quit();
}

}  // namespace quorvalix
