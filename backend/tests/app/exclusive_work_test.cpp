// Install, move, uninstall and repair exclude each other, the launch and the files check; a second
// launcher update is refused; read-only calls never wait; a stop ends the running job and cleans
// up.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>

#include "app/bindings.hpp"
#include "install/events.hpp"
#include "platform/launcher_asset.hpp"
#include "selfupdate/events.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace quorvalix {
namespace {

class AppExclusiveWork : public ::testing::Test, protected PlayerProfile {
 protected:
  LoopbackServer server;
  RecordingContext ctx;
  std::vector<platform::ProcessStart> starts;
  std::unique_ptr<App> app;
  std::unique_ptr<OperationTable> table;

  void SetUp() override {
    server.answerEndlessly("/game.zip");
    server.answerEndlessly("/launcher.exe");
    const std::string base = server.base();
    server.answer("/repos/q/game/releases", 200,
                  R"([{"tag_name":"v1.2.0","assets":[{"name":"game.zip","browser_download_url":")" +
                      base + R"(/game.zip"}]}])");
    // Named for this build's edition, so that the check offers it.
    const platform::LauncherAssetNaming naming = platform::launcherAssetNaming();
    server.answer("/repos/q/launcher/releases", 200,
                  R"([{"tag_name":"v9.0.0","assets":[{"name":"l)" +
                      std::string(naming.executableSuffix) + R"(","browser_download_url":")" +
                      base + R"(/launcher.exe"},{"name":"l)" + std::string(naming.signatureSuffix) +
                      R"(","browser_download_url":")" + base + R"(/sig"}]}])");
    LauncherUpdateServices services;
    services.ownExecutable = [] { return fs::path("/opt/quorvalix/launcher"); };
    services.replaceRefusal = [](const fs::path&) { return std::optional<std::string>(); };
    services.startProcess = [this](const platform::ProcessStart& s) { starts.push_back(s); };
    app = std::make_unique<App>("1.0.4", FeedSettings{base, "q/game", "q/launcher"}, services);
    app->startup(ctx);
    table = std::make_unique<OperationTable>(bindApp(*app));
  }

  CallOutcome call(std::string_view name, Json args = Json::array()) {
    return table->call(name, args);
  }
  // Starts `name` on a thread of its own, as the shell does, and waits for its first event.
  std::future<CallOutcome> startAndWaitFor(std::string_view name, std::string_view event) {
    auto running = std::async(std::launch::async, [this, name] { return call(name); });
    EXPECT_TRUE(ctx.waitForEvents(event, 1));
    return running;
  }
};

TEST_F(AppExclusiveWork, WhileAnInstallRunsTheFolderChangesLaunchAndCheckAreRefusedAtOnce) {
  auto install = startAndWaitFor("DownloadGame", kDownloadProgressEvent);

  const std::pair<const char*, std::string_view> refused[] = {
      {"DownloadGame", kInstallFolderBusy},
      {"UninstallGame", kInstallFolderBusy},
      {"RepairGameFiles", kInstallFolderBusy},
      {"LaunchGame", kLaunchWhileInstallFolderBusy},
      {"VerifyGameFiles", kVerifyWhileInstallFolderBusy},
  };
  for (const auto& [name, text] : refused) {
    const CallOutcome outcome = call(name);
    EXPECT_FALSE(outcome.ok) << name;
    EXPECT_EQ(outcome.value, text) << name;
  }
  const CallOutcome move = call("MoveInstallDir", Json::array({(temp.path() / "Other").string()}));
  EXPECT_EQ(move.value, kInstallFolderBusy);
  EXPECT_FALSE(fs::exists(temp.path() / "Other"));

  // Read-only calls answer while the install runs.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(call("GetInstallDir").value, game.string());
  EXPECT_EQ(call("GetGameVersion").value, "");
  EXPECT_TRUE(call("GetGameOpts").ok);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

  // The launcher closing: the download aborts, the call ends with an error and the temporary
  // archive is gone.
  app->requestStop();
  ASSERT_EQ(install.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(install.get().ok);
  app->shutdown();
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_EQ(call("GetGameVersion").value, "");
  // No new job once closing.
  EXPECT_EQ(call("DownloadGame").value, kLauncherClosing);
}

TEST_F(AppExclusiveWork, ASecondLauncherUpdateIsRefusedAndTheFirstLeavesNothingWhenStopped) {
  auto update = startAndWaitFor("UpdateLauncher", kLauncherUpdateProgressEvent);
  const CallOutcome second = call("UpdateLauncher");
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.value, kLauncherUpdateBusy);
  // The update does not hold the install folder.
  EXPECT_TRUE(call("UninstallGame").ok);

  app->requestStop();
  ASSERT_EQ(update.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(update.get().ok);
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(ctx.quitRequests(), 0);
}

TEST_F(AppExclusiveWork, TheLockIsGivenBackHoweverTheWorkEnds) {
  // A refused move frees the folder as a finished uninstall does.
  const CallOutcome move = call("MoveInstallDir", Json::array({(game / "Sub").string()}));
  EXPECT_EQ(move.value, "the new install folder cannot be inside the current one");
  EXPECT_TRUE(call("UninstallGame").ok);
  EXPECT_TRUE(call("UninstallGame").ok);
}

}  // namespace
}  // namespace quorvalix
