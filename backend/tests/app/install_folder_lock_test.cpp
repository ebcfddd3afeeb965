// The install folder's lock through App: launches and checks share it, so overlapping launches
// both start a game; installs, moves, uninstalls and repairs hold it alone; a refusal says what is
// in the way. Another launcher process is stood for by a lock of its own on the same file. And the
// lock never fails the work for its folder: every operation runs without a usable configuration
// folder.
#include <gtest/gtest.h>

#include <future>

#include "app/bindings.hpp"
#include "game/processes.hpp"
#include "platform/game_processes.hpp"
#include "tests/eventually.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace quorvalix {
namespace {

class AppInstallFolderLock : public ::testing::Test, protected PlayerProfile {
 protected:
  // The private runtime folder the lock falls back to, inside the test's folder.
  ScopedVariable runtime{"XDG_RUNTIME_DIR", (temp.path() / "run").string()};
  LoopbackServer server;
  RecordingContext ctx;
  std::unique_ptr<App> app;
  std::unique_ptr<OperationTable> table;
  CrossProcessLock otherLauncher{kInstallFolderLockFile};

  void SetUp() override {
    fs::create_directories(temp.path() / "run");
    // The game is the sample program, which notes each start in runs.txt of its folder.
    makeZip(temp.path() / "built.zip", {{"Quorvalix.exe", readFile(QUORVALIX_SAMPLE_GAME), 0100755},
                                        {"lifetime-ms", "20000"},
                                        {"Data/Map001.rxdata", "map"}});
    server.answer("/game.zip", 200, readFile(temp.path() / "built.zip"), "application/zip");
    server.answer("/repos/q/game/releases", 200,
                  R"([{"tag_name":"v1.2.0","assets":[{"name":"game.zip","browser_download_url":")" +
                      server.base() + R"(/game.zip"}]}])");
    app = std::make_unique<App>("1.0.4", FeedSettings{server.base(), "q/game", "q/launcher"},
                                LauncherUpdateServices::system(), WatchTimings{100ms, 100ms});
    app->startup(ctx);
    table = std::make_unique<OperationTable>(bindApp(*app));
  }

  void TearDown() override {
    platform::killProcesses(gameProcessNames, temp.path());
    app->shutdown();
  }

  CallOutcome call(std::string_view name, Json args = Json::array()) {
    return table->call(name, args);
  }

  // Every operation that works on the install folder but the move, in a player's order, each
  // succeeding.
  void expectEveryOperationWorks(const fs::path& installDir) {
    ASSERT_EQ(call("GetInstallDir").value, installDir.string());
    const CallOutcome install = call("DownloadGame");
    ASSERT_TRUE(install.ok) << install.value;
    EXPECT_EQ(call("GetGameVersion").value, "1.2.0");
    writeFile(installDir / "Data" / "Map001.rxdata", "damaged");
    const CallOutcome check = call("VerifyGameFiles");
    ASSERT_TRUE(check.ok) << check.value;
    EXPECT_EQ(check.value.at("changed"), Json::array({"Data/Map001.rxdata"}));
    const CallOutcome repair = call("RepairGameFiles");
    ASSERT_TRUE(repair.ok) << repair.value;
    EXPECT_EQ(readFile(installDir / "Data" / "Map001.rxdata"), "map");
    const CallOutcome launch = call("LaunchGame");
    ASSERT_TRUE(launch.ok) << launch.value;
    EXPECT_TRUE(eventually([&] { return linesIn(installDir / "runs.txt") == 1; }));
    EXPECT_TRUE(call("StopGame").ok);
    EXPECT_TRUE(ctx.waitForEvents(kGameExitedEvent, 1));
    const CallOutcome uninstall = call("UninstallGame");
    ASSERT_TRUE(uninstall.ok) << uninstall.value;
    EXPECT_EQ(call("GetGameVersion").value, "");
  }
};

TEST_F(AppInstallFolderLock, OverlappingLaunchesBothStartAndChangesWaitForNoOne) {
  ASSERT_TRUE(call("DownloadGame").ok);

  // Another launcher is starting the game or checking its files: launches and checks go on.
  ASSERT_EQ(otherLauncher.tryAcquire(LockMode::Shared), LockRequest::Taken);
  auto first = std::async(std::launch::async, [this] { return call("LaunchGame"); });
  auto second = std::async(std::launch::async, [this] { return call("LaunchGame"); });
  EXPECT_TRUE(first.get().ok);
  EXPECT_TRUE(second.get().ok);
  EXPECT_TRUE(eventually([&] { return linesIn(game / "runs.txt") == 2; }));
  EXPECT_TRUE(call("VerifyGameFiles").ok);
  // Changes are refused, with words that say what is in the way.
  for (const char* name : {"DownloadGame", "UninstallGame", "RepairGameFiles"}) {
    EXPECT_EQ(call(name).value, kInstallFolderInUse) << name;
  }
  EXPECT_EQ(call("MoveInstallDir", Json::array({(temp.path() / "Other").string()})).value,
            kInstallFolderInUse);
  otherLauncher.release();

  // Another launcher installs: launches and checks are refused, and so are other changes.
  ASSERT_EQ(otherLauncher.tryAcquire(LockMode::Exclusive), LockRequest::Taken);
  const std::pair<const char*, std::string_view> refused[] = {
      {"LaunchGame", kLaunchWhileInstallFolderBusy},
      {"VerifyGameFiles", kVerifyWhileInstallFolderBusy},
      {"RepairGameFiles", kInstallFolderBusy},
      {"UninstallGame", kInstallFolderBusy},
  };
  for (const auto& [name, text] : refused) EXPECT_EQ(call(name).value, text) << name;
  otherLauncher.release();
  EXPECT_EQ(linesIn(game / "runs.txt"), 2u);
  EXPECT_FALSE(fs::exists(temp.path() / "Other"));

  EXPECT_TRUE(call("StopGame").ok);
  EXPECT_TRUE(ctx.waitForEvents(kGameExitedEvent, 2));
}

TEST_F(AppInstallFolderLock, EveryOperationWorksWhenTheConfigurationFolderCannotBeMade) {
  writeFile(temp.path() / "a file", "in the way");
  const ScopedVariable unmakeable{"XDG_CONFIG_HOME", (temp.path() / "a file" / "config").string()};
  // No configuration: the default folder.
  expectEveryOperationWorks(temp.path() / "QuorvalixLauncher" / "Game");
  EXPECT_TRUE(fs::exists(temp.path() / "run" / "quorvalix-launcher" / kInstallFolderLockFile));
  // The move runs, but cannot record its target: the configuration's error is the move's, as ever.
  EXPECT_EQ(call("MoveInstallDir", Json::array({(temp.path() / "Moved").string()})).value,
            "mkdir " + (temp.path() / "a file").string() + ": Not a directory");
}

TEST_F(AppInstallFolderLock, EveryOperationWorksWhenTheLockFileCannotBeOpenedThere) {
  fs::create_directories(configFilePath().parent_path() / kInstallFolderLockFile);
  expectEveryOperationWorks(game);
  const CallOutcome move = call("MoveInstallDir", Json::array({(temp.path() / "Moved").string()}));
  EXPECT_TRUE(move.ok) << move.value;
  EXPECT_EQ(call("GetInstallDir").value, (temp.path() / "Moved").string());
  EXPECT_TRUE(fs::exists(temp.path() / "run" / "quorvalix-launcher" / kInstallFolderLockFile));
}

}  // namespace
}  // namespace quorvalix
