#include "app/bindings.hpp"

namespace quorvalix {

OperationTable bindApp(App& app) {
  OperationTable table{std::string(kAppServiceName)};
  table.addMethod("GetLauncherVersion", app, &App::GetLauncherVersion);
  table.addMethod("GetInstallDir", app, &App::GetInstallDir);
  table.addMethod("GetGameVersion", app, &App::GetGameVersion);
  table.addMethod("GetGameReleases", app, &App::GetGameReleases);
  table.addMethod("GetLauncherReleases", app, &App::GetLauncherReleases);
  table.addMethod("GetGameVersionCheck", app, &App::GetGameVersionCheck);
  table.addMethod("GetLauncherVersionCheck", app, &App::GetLauncherVersionCheck);
  table.addMethod("UpdateLauncher", app, &App::UpdateLauncher);
  return table;
}

}  // namespace quorvalix
