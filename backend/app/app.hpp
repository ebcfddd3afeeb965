#pragma once
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cross_process_lock.hpp"
#include "bridge/shell_context.hpp"
#include "core/build_settings.hpp"
#include "config/config.hpp"
#include "config/launcher_settings.hpp"
#include "core/text.hpp"
#include "feed/checks.hpp"
#include "feed/releases.hpp"
#include "game/compatibility.hpp"
#include "game/graphics.hpp"
#include "game/options.hpp"
#include "game/processes.hpp"
#include "install/download_game.hpp"
#include "install/download_size.hpp"
#include "install/folder_actions.hpp"
#include "install/game_files.hpp"
#include "jobs/work_lock.hpp"
#include "jobs/job_runner.hpp"
#include "platform/folders.hpp"
#include "selfupdate/update.hpp"

namespace quorvalix {

// Where the release lists come from. The build fixes them; tests point them at loopback.
struct FeedSettings {
  std::string apiBase{settings::kApiBase};
  std::string gameRepo{settings::kGameReleaseRepo};
  std::string launcherRepo{settings::kLauncherReleaseRepo};
};

inline constexpr std::string_view kSelectInstallFolderTitle = "Choisir le dossier d'installation";

// The service the page talks to. Each bound operation delegates to its subsystem's module; long
// work runs as a job of App's runner. Work that changes the install folder holds its lock
// exclusively while it runs, the launch and the files check share it, and the launcher update
// holds a lock of its own. App keeps nothing between calls but the shell's context, the runner and
// the locks, which also keep other launcher processes out.
class App {
 public:
  explicit App(std::string launcherVersion, FeedSettings feed = {},
               LauncherUpdateServices updates = LauncherUpdateServices::system(),
               WatchTimings watch = {})
      : launcherVersion_(std::move(launcherVersion)),
        feed_(std::move(feed)),
        updates_(std::move(updates)),
        watch_(watch) {}
  // Stops and joins every job.
  ~App() { shutdown(); }

  // The start-up hook: called once by the shell on the window's thread, before any bound call.
  // Also finishes an update whose commit a crash cut short, before any other work on the folder.
  void startup(ShellContext& ctx) {
    ctx_ = &ctx;
    finishInterruptedUpdate();
  }

  // The launcher is closing: every job is asked to stop (downloads abort, unpacking and moves stop
  // between files), and no new one starts. Returns at once. Thread-safe; any number of calls.
  void requestStop() { jobs_.requestStop(); }
  // requestStop() and wait for every job to end. Thread-safe, but not from a job.
  void shutdown() {
    jobs_.requestStop();
    jobs_.join();
  }

  // Bound operations. Thread-safe: each call runs on a thread of its own.
  std::string GetLauncherVersion() const { return launcherVersion_; }
  std::string GetInstallDir() const { return resolveInstallDir(); }
  std::string GetGameVersion() const { return installedGameVersion(); }
  void DownloadGame();
  // DownloadGame for the release tagged `tag`, older or newer than the installed one.
  void DownloadGameVersion(const std::string& tag);
  void MoveInstallDir(const std::string& newDir);
  void UninstallGame() { uninstall(); }
  // An install or move under a check would make its report meaningless: the check shares the
  // install-folder lock, and the repair, which writes files, holds it alone.
  GameFilesReport VerifyGameFiles();
  GameFilesReport RepairGameFiles();
  void OpenInstallFolder() const { openInstallFolder(); }
  std::string SelectInstallFolder() const {
    return shell().selectFolder(pathFromUtf8(resolveInstallDir()),
                                std::string(kSelectInstallFolderTitle));
  }
  void LaunchGame();
  void StopGame() const { stopGame(); }
  bool IsGameRunning() const { return isGameRunning(); }
  GameOpts GetGameOpts() const { return getGameOpts(); }
  void SetGameOpt(const std::string& key, const std::string& value) const {
    setGameOpt(key, value);
  }
  GameOpts ResetGameOptsDefaults() const { return resetGameOptsDefaults(); }
  CompatibilityLayers GetCompatibilityLayers() const { return compatibilityLayers(); }
  CompatibilityLayers SetCompatibilityLayer(const std::string& path) const {
    return chooseCompatibilityLayer(path);
  }
  // The folder dialog for a Proton folder or a Wine build, titled in the page's language; "" when
  // cancelled.
  std::string SelectCompatibilityLayerFolder(const std::string& title) const {
    return shell().selectFolder(platform::userProfileFolder(), title);
  }
  std::vector<std::string> GetGPUs() const { return getGPUs(); }
  bool GetGpuPreference() const { return getGpuPreference(); }
  void SetGpuPreference(bool enabled) const { setGpuPreference(enabled); }
  std::vector<Release> GetGameReleases() const {
    return fetchReleases(feed_.apiBase, feed_.gameRepo, jobs_.closing());
  }
  std::vector<Release> GetLauncherReleases() const {
    return fetchReleases(feed_.apiBase, feed_.launcherRepo, jobs_.closing());
  }
  GameVersionCheck GetGameVersionCheck() const {
    return checkGameVersion(feed_.apiBase, feed_.gameRepo, jobs_.closing());
  }
  LauncherVersionCheck GetLauncherVersionCheck() const {
    LauncherVersionCheck check =
        checkLauncherVersion(launcherVersion_, feed_.apiBase, feed_.launcherRepo, jobs_.closing());
    // UpdateLauncher's own first check: the page starts no automatic update that must fail.
    check.CanUpdateItself = canUpdateLauncher(updates_);
    return check;
  }
  void UpdateLauncher();
  // The stored download speed limit in bytes per second, 0 for none; a change applies from the
  // next transfer (an install, a repair, the launcher update).
  std::int64_t GetDownloadSpeedLimit() const { return loadLauncherSettings().downloadSpeedLimit(); }
  void SetDownloadSpeedLimit(std::int64_t bytesPerSecond) const {
    saveDownloadSpeedLimit(bytesPerSecond);
  }
  GameDownloadSize GetGameDownloadSize() const { return gameDownloadSize(GetGameVersionCheck()); }

  // Paces this App's downloads to `bytesPerSecond` (0: none) whatever is stored: the command
  // line's --limit-rate, for its one run. Thread-safe.
  void limitDownloadsForThisRun(std::int64_t bytesPerSecond) { runSpeedLimit_ = bytesPerSecond; }

  // UninstallGame with its report, for the command line, which tells the player what it kept.
  UninstallReport uninstall();

 private:
  // Bound calls arrive only after the start-up hook; anything else is a wiring fault.
  ShellContext& shell() const {
    if (!ctx_) throw std::logic_error("the shell context is not set");
    return *ctx_;
  }
  // Runs `work` as a job holding the install-folder lock alone, and waits for it.
  template <class F>
  auto changeInstallFolder(F work) {
    const LockedWork locked(
        installFolder_, LockMode::Exclusive,
        {.bySharedWork = kInstallFolderInUse, .byExclusiveWork = kInstallFolderBusy});
    return jobs_.run(std::move(work));
  }

  // Completes an unfinished commit of the install folder, unless another launcher is at work on
  // it (that one owns it). Never fails: a commit that cannot be finished now is tried again at
  // the next start and before the next update.
  void finishInterruptedUpdate() noexcept;

  // The limit a download starts with: this run's own, else the stored one. Thread-safe.
  std::int64_t downloadSpeedLimit() const {
    const std::int64_t own = runSpeedLimit_;
    return own >= 0 ? own : GetDownloadSpeedLimit();
  }

  ShellContext* ctx_ = nullptr;
  std::atomic<std::int64_t> runSpeedLimit_{-1};  // -1: none of its own, the stored limit applies
  const std::string launcherVersion_;
  const FeedSettings feed_;
  const LauncherUpdateServices updates_;
  const WatchTimings watch_;
  // Shared with every other launcher process of the player (the window and the command line).
  CrossProcessLock installFolder_{kInstallFolderLockFile};
  CrossProcessLock launcherUpdate_{kLauncherUpdateLockFile};
  // Last: destroyed first, so its jobs end before anything they use goes.
  JobRunner jobs_;
};

}  // namespace quorvalix
