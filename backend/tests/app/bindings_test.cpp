#include "app/bindings.hpp"

#include <gtest/gtest.h>

namespace quorvalix {
namespace {

TEST(AppBindings, ThePageReachesExactlyTheLauncherOperations) {
  App app("1.0.4");
  const OperationTable table = bindApp(app);
  EXPECT_EQ(table.service(), "App");
  // Nothing internal (the start-up hook, watchers, unpacking) and nothing test-only.
  EXPECT_EQ(table.names(),
            (std::vector<std::string>{"DownloadGame", "GetGPUs", "GetGameOpts",
                                      "GetGameReleases", "GetGameVersion", "GetGameVersionCheck",
                                      "GetGpuPreference", "GetInstallDir", "GetLauncherReleases",
                                      "GetLauncherVersion", "GetLauncherVersionCheck",
                                      "IsGameRunning", "LaunchGame", "MoveInstallDir",
                                      "OpenInstallFolder", "ResetGameOptsDefaults",
                                      "SelectInstallFolder", "SetGameOpt", "SetGpuPreference",
                                      "StopGame", "UninstallGame", "UpdateLauncher"}));
}

TEST(AppBindings, LauncherVersionAlwaysResolvesWithTheManifestVersion) {
  for (const std::string version : {"1.0.4", ""}) {
    App app(version);
    const CallOutcome outcome = bindApp(app).call("GetLauncherVersion", Json::array());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, version);
  }
}

}  // namespace
}  // namespace quorvalix
