// Installing a chosen release through App, older or newer than the installed one: the same job,
// progress and lock as an install of the newest, the saves kept, and the update check offering the
// newest again afterwards. A tag the feed does not have, or a release without an archive, is
// refused before anything is downloaded.
#include <gtest/gtest.h>

#include "app/bindings.hpp"
#include "install/events.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

class AppGameVersion : public ::testing::Test, protected PlayerProfile {
 protected:
  LoopbackServer server;
  RecordingContext ctx;
  App app{"1.0.4", FeedSettings{server.base(), "q/game", "q/launcher"}};
  OperationTable table = bindApp(app);
  CrossProcessLock otherLauncher{kInstallFolderLockFile};

  AppGameVersion() {
    app.startup(ctx);
    for (const char* version : {"1.3.0", "1.2.0"}) {
      makeZip(temp.path() / "built.zip",
              {{"Quorvalix.exe", std::string("game ") + version}, {"Data/a.bin", version}});
      server.answer(std::string("/game-") + version + ".zip", 200,
                    readFile(temp.path() / "built.zip"), "application/zip");
    }
    // Newest first; the oldest carries only its notes.
    server.answer("/repos/q/game/releases", 200,
                  "[" + release("v1.3.0", "game-1.3.0.zip") + "," +
                      release("v1.2.0", "game-1.2.0.zip") + "," + release("v1.1.0", "notes.txt") +
                      "]");
  }
  ~AppGameVersion() override { app.shutdown(); }

  std::string release(const std::string& tag, const std::string& asset) const {
    return R"({"tag_name":")" + tag + R"(","assets":[{"name":")" + asset +
           R"(","browser_download_url":")" + server.base() + "/" + asset + R"("}]})";
  }

  CallOutcome call(std::string_view name, Json args = Json::array()) {
    return table.call(name, args);
  }

  std::size_t archiveRequests() const {
    std::size_t count = 0;
    for (const LoopbackServer::Seen& seen : server.seen()) count += seen.path.ends_with(".zip");
    return count;
  }

  std::vector<std::string> stages() const {
    std::vector<std::string> seen;
    for (const Json::array_t& event : ctx.eventsNamed(kDownloadProgressEvent)) {
      const std::string stage = event.at(0).at("stage");
      if (seen.empty() || seen.back() != stage) seen.push_back(stage);
    }
    return seen;
  }
};

TEST_F(AppGameVersion, InstallsAnOlderReleaseKeepingTheSavesAndTheUpdateCheckOffersTheNewest) {
  ASSERT_TRUE(call("DownloadGame").ok);
  fs::create_directories(game / "Saves");
  writeFile(game / "Saves" / "slot1.sav", "hero at level 12");
  const std::size_t newestEvents = ctx.eventsNamed(kDownloadProgressEvent).size();

  const CallOutcome older = call("DownloadGameVersion", Json::array({"1.2.0"}));
  ASSERT_TRUE(older.ok) << older.value;
  EXPECT_EQ(call("GetGameVersion").value, "1.2.0");
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), "game 1.2.0");
  EXPECT_EQ(readFile(game / "Data" / "a.bin"), "1.2.0");
  EXPECT_EQ(readFile(game / "Saves" / "slot1.sav"), "hero at level 12");
  // The same progress as the install of the newest: both runs' stages, each run ending in "done".
  EXPECT_GT(ctx.eventsNamed(kDownloadProgressEvent).size(), newestEvents);
  EXPECT_EQ(stages(), (std::vector<std::string>{"downloading", "extracting", "done", "downloading",
                                                "extracting", "done"}));
  EXPECT_EQ(ctx.eventsNamed(kDownloadProgressEvent).back().at(0).at("percent"), 100);

  const CallOutcome check = call("GetGameVersionCheck");
  EXPECT_EQ(check.value.at("currentVersion"), "1.2.0");
  EXPECT_EQ(check.value.at("latestVersion"), "1.3.0");
  EXPECT_EQ(check.value.at("updateAvailable"), true);

  // Back to the newest, named with its "v".
  ASSERT_TRUE(call("DownloadGameVersion", Json::array({"v1.3.0"})).ok);
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), "game 1.3.0");
  EXPECT_EQ(call("GetGameVersionCheck").value.at("updateAvailable"), false);
}

TEST_F(AppGameVersion, ATagWithoutAGameArchiveIsRefusedBeforeAnyDownload) {
  ASSERT_TRUE(call("DownloadGame").ok);
  const std::size_t downloads = archiveRequests();
  const std::size_t events = ctx.eventsNamed(kDownloadProgressEvent).size();
  const std::pair<std::string, std::string> refused[] = {
      {"v9.9.9", "no game release v9.9.9"},
      {"1.3", "no game release 1.3"},  // versions are compared whole, not as a prefix
      {" ", "no game release was named"},
      {"v1.1.0", "the game release v1.1.0 has no archive"},
  };
  for (const auto& [tag, text] : refused) {
    EXPECT_EQ(call("DownloadGameVersion", Json::array({tag})).value, text) << tag;
  }
  EXPECT_EQ(archiveRequests(), downloads);
  EXPECT_EQ(ctx.eventsNamed(kDownloadProgressEvent).size(), events);
  EXPECT_EQ(call("GetGameVersion").value, "1.3.0");
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), "game 1.3.0");
}

TEST_F(AppGameVersion, HoldsTheInstallFolderAlone) {
  const std::pair<LockMode, std::string_view> held[] = {
      {LockMode::Shared, kInstallFolderInUse},    // another launcher starts the game
      {LockMode::Exclusive, kInstallFolderBusy},  // another launcher installs
  };
  for (const auto& [mode, text] : held) {
    ASSERT_EQ(otherLauncher.tryAcquire(mode), LockRequest::Taken);
    EXPECT_EQ(call("DownloadGameVersion", Json::array({"1.2.0"})).value, text);
    otherLauncher.release();
  }
  EXPECT_EQ(archiveRequests(), 0u);
  EXPECT_TRUE(call("DownloadGameVersion", Json::array({"1.2.0"})).ok);
}

}  // namespace
}  // namespace quorvalix
