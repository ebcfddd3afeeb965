#include "app/app.hpp"

namespace quorvalix {

void App::DownloadGame() {
  runOnInstallFolder([this](std::stop_token stop) {
    downloadGame(shell(), feed_.apiBase, feed_.gameRepo, std::move(stop));
  });
}

void App::MoveInstallDir(const std::string& newDir) {
  runOnInstallFolder([this, &newDir](std::stop_token stop) {
    moveInstallDir(shell(), newDir, std::move(stop));
  });
}

void App::UninstallGame() {
  runOnInstallFolder([](std::stop_token stop) { uninstallGame(std::move(stop)); });
}

GameFilesReport App::VerifyGameFiles() {
  return runOnInstallFolder(
      [this](std::stop_token stop) { return verifyGameFiles(shell(), std::move(stop)); });
}

GameFilesReport App::RepairGameFiles() {
  return runOnInstallFolder([this](std::stop_token stop) {
    return repairGameFiles(shell(), feed_.apiBase, feed_.gameRepo, std::move(stop));
  });
}

void App::LaunchGame() {
  // Held only while the game starts: a game running from a folder under change would read a
  // half-written installation.
  const ExclusiveWork exclusive(installFolder_, kLaunchWhileInstallFolderBusy);
  launchGame(shell(), jobs_, watch_);
}

void App::UpdateLauncher() {
  const ExclusiveWork exclusive(launcherUpdate_, kLauncherUpdateBusy);
  jobs_.run([this](std::stop_token stop) {
    updateLauncher(shell(), launcherVersion_, feed_.apiBase, feed_.launcherRepo, updates_,
                   std::move(stop));
  });
  // The apply process waits for this executable to be released.
  shell().quit();
}

}  // namespace quorvalix
