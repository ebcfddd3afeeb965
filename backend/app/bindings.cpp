#include "app/bindings.hpp"

namespace quorvalix {

OperationTable bindApp(App& app) {
  OperationTable table{std::string(kAppServiceName)};
  table.addMethod("GetLauncherVersion", app, &App::GetLauncherVersion);
  table.addMethod("GetInstallDir", app, &App::GetInstallDir);
  table.addMethod("GetGameVersion", app, &App::GetGameVersion);
  table.addMethod("DownloadGame", app, &App::DownloadGame);
  table.addMethod("MoveInstallDir", app, &App::MoveInstallDir);
  table.addMethod("UninstallGame", app, &App::UninstallGame);
  table.addMethod("OpenInstallFolder", app, &App::OpenInstallFolder);
  table.addMethod("SelectInstallFolder", app, &App::SelectInstallFolder);
  table.addMethod("LaunchGame", app, &App::LaunchGame);
  table.addMethod("StopGame", app, &App::StopGame);
  table.addMethod("IsGameRunning", app, &App::IsGameRunning);
  table.addMethod("GetGameOpts", app, &App::GetGameOpts);
  table.addMethod("SetGameOpt", app, &App::SetGameOpt);
  table.addMethod("ResetGameOptsDefaults", app, &App::ResetGameOptsDefaults);
  table.addMethod("GetGPUs", app, &App::GetGPUs);
  table.addMethod("GetGpuPreference", app, &App::GetGpuPreference);
  table.addMethod("SetGpuPreference", app, &App::SetGpuPreference);
  table.addMethod("GetGameReleases", app, &App::GetGameReleases);
  table.addMethod("GetLauncherReleases", app, &App::GetLauncherReleases);
  table.addMethod("GetGameVersionCheck", app, &App::GetGameVersionCheck);
  table.addMethod("GetLauncherVersionCheck", app, &App::GetLauncherVersionCheck);
  table.addMethod("UpdateLauncher", app, &App::UpdateLauncher);
  return table;
}

}  // namespace quorvalix
