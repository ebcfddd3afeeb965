#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/shell_context.hpp"
#include "core/build_settings.hpp"
#include "core/config.hpp"
#include "feed/checks.hpp"
#include "feed/releases.hpp"
#include "game/graphics.hpp"
#include "game/options.hpp"
#include "game/processes.hpp"
#include "install/download_game.hpp"
#include "install/folder_actions.hpp"
#include "selfupdate/update.hpp"

namespace quorvalix {

// Where the release lists come from. The build fixes them; tests point them at loopback.
struct FeedSettings {
  std::string apiBase{settings::kApiBase};
  std::string gameRepo{settings::kGameReleaseRepo};
  std::string launcherRepo{settings::kLauncherReleaseRepo};
};

// The service the page talks to. Each bound operation delegates to its subsystem's module; App
// itself keeps nothing between calls but the shell's context.
class App {
 public:
  explicit App(std::string launcherVersion, FeedSettings feed = {})
      : launcherVersion_(std::move(launcherVersion)), feed_(std::move(feed)) {}

  // The start-up hook: called once by the shell on the window's thread, before any bound call.
  void startup(ShellContext& ctx) { ctx_ = &ctx; }

  // Bound operations. Thread-safe: each call runs on a thread of its own.
  std::string GetLauncherVersion() const { return launcherVersion_; }
  std::string GetInstallDir() const { return resolveInstallDir(); }
  std::string GetGameVersion() const { return installedGameVersion(); }
  void DownloadGame() const { downloadGame(shell(), feed_.apiBase, feed_.gameRepo); }
  void MoveInstallDir(const std::string& newDir) const { moveInstallDir(shell(), newDir); }
  void UninstallGame() const { uninstallGame(); }
  void OpenInstallFolder() const { openInstallFolder(); }
  std::string SelectInstallFolder() const { return selectInstallFolder(shell()); }
  void LaunchGame() const { launchGame(shell()); }
  void StopGame() const { stopGame(); }
  bool IsGameRunning() const { return isGameRunning(); }
  GameOpts GetGameOpts() const { return getGameOpts(); }
  void SetGameOpt(const std::string& key, const std::string& value) const {
    setGameOpt(key, value);
  }
  GameOpts ResetGameOptsDefaults() const { return resetGameOptsDefaults(); }
  std::vector<std::string> GetGPUs() const { return getGPUs(); }
  bool GetGpuPreference() const { return getGpuPreference(); }
  void SetGpuPreference(bool enabled) const { setGpuPreference(enabled); }
  std::vector<Release> GetGameReleases() const {
    return fetchReleases(feed_.apiBase, feed_.gameRepo);
  }
  std::vector<Release> GetLauncherReleases() const {
    return fetchReleases(feed_.apiBase, feed_.launcherRepo);
  }
  GameVersionCheck GetGameVersionCheck() const {
    return checkGameVersion(feed_.apiBase, feed_.gameRepo);
  }
  LauncherVersionCheck GetLauncherVersionCheck() const {
    return checkLauncherVersion(launcherVersion_, feed_.apiBase, feed_.launcherRepo);
  }
  void UpdateLauncher() const {
    updateLauncher(shell(), launcherVersion_, feed_.apiBase, feed_.launcherRepo);
  }

 private:
  // Bound calls arrive only after the start-up hook; anything else is a wiring fault.
  ShellContext& shell() const {
    if (!ctx_) throw std::logic_error("the shell context is not set");
    return *ctx_;
  }

  ShellContext* ctx_ = nullptr;
  const std::string launcherVersion_;
  const FeedSettings feed_;
};

}  // namespace quorvalix
