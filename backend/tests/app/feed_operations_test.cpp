// The install-location and feed operations as the page reaches them: through the bound table,
// against a loopback feed and a temporary user.
#include <gtest/gtest.h>

#include "app/bindings.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// Members are built in the order they are declared, and that order matters: the folder before the
// variables that point into it, the variables and the server before the App that is given the
// server's address, and the App before its table. Teardown runs the other way, so the App is gone
// before the server and the environment it used.
class FeedOperations : public ::testing::Test {
 protected:
  TempFolder temp;
  ScopedVariable xdg{"XDG_CONFIG_HOME", (temp.path() / "config").string()};
  ScopedVariable home{"HOME", (temp.path() / "home").string()};
  // Where the game goes when no config.json names another folder; it follows from HOME above.
  fs::path installDir = temp.path() / "home" / "QuorvalixLauncher" / "Game";
  LoopbackServer server;
  // Read anew at each check, so a test may change it after the App is built. Empty means the
  // update is not refused.
  std::optional<std::string> refusal;  // what the update's first check answers
  App app{"1.0.4", FeedSettings{server.base(), "q/game", "q/launcher"}, updateServices()};
  OperationTable table = bindApp(app);

  // For operations without arguments; the speed limit test calls the table itself to pass one.
  CallOutcome call(const char* name) { return table.call(name, Json::array()); }

  // Runs while app is still being initialised, so it may only rely on members declared above app.
  // The lambda keeps this, which ties the services to the fixture's lifetime. The executable path
  // is fixed so that results do not depend on where the test binary lies.
  LauncherUpdateServices updateServices() {
    LauncherUpdateServices services;
    services.ownExecutable = [] { return fs::path("/usr/bin/quorvalix-launcher"); };
    services.replaceRefusal = [this](const fs::path&) { return refusal; };
    return services;
  }
};

TEST_F(FeedOperations, InstallDirAndVersionOfAFreshUser) {
  EXPECT_EQ(call("GetGameVersion").value, "");  // resolves, nothing installed
  const CallOutcome dir = call("GetInstallDir");
  EXPECT_TRUE(dir.ok);
  EXPECT_EQ(dir.value, installDir.string());
  // The line ending is cut off when the version is read: "2.1.0\r\n" comes back as "2.1.0".
  writeFile(installDir / "version.txt", "2.1.0\r\n");
  EXPECT_EQ(call("GetGameVersion").value, "2.1.0");
}

TEST_F(FeedOperations, ChecksAndListsReadTheirOwnRepository) {
  // The two repositories announce different versions, so a check that asked the wrong one would
  // show it.
  server.answer("/repos/q/game/releases", 200,
                R"([{"tag_name":"v2.2.0","html_url":"https://r.test/2.2",
      "assets":[{"name":"Quorvalix-2.2.0.zip","browser_download_url":"https://dl.test/g.zip"}]}])");
  server.answer("/repos/q/launcher/releases", 200, R"([{"tag_name":"v1.0.4","assets":[
      {"name":"launcher-linux-x86_64","browser_download_url":"https://dl.test/l"},
      {"name":"launcher-linux-x86_64.sig","browser_download_url":"https://dl.test/l.sig"}]}])");
  fs::create_directories(installDir);
  writeFile(installDir / "version.txt", "2.1.0");

  // Comparing the dumped text also fixes the order of the members, which is not alphabetical.
  EXPECT_EQ(call("GetGameVersionCheck").value.dump(),
            R"({"currentVersion":"2.1.0","latestVersion":"2.2.0","updateAvailable":true,)"
            R"("downloadUrl":"https://dl.test/g.zip","releaseUrl":"https://r.test/2.2"})");
  // Tag v1.0.4 equals the App's 1.0.4 once the v is dropped, so no update is offered, yet both
  // addresses are still filled in.
  EXPECT_EQ(call("GetLauncherVersionCheck").value.dump(),
            R"({"currentVersion":"1.0.4","latestVersion":"1.0.4","updateAvailable":false,)"
            R"("canUpdateItself":true,)"
            R"("downloadUrl":"https://dl.test/l","signatureUrl":"https://dl.test/l.sig"})");
  EXPECT_EQ(call("GetGameReleases").value[0]["tag_name"], "v2.2.0");
  EXPECT_EQ(call("GetLauncherReleases").value[0]["assets"].size(), 2u);
}

// The page starts no automatic update where UpdateLauncher would refuse it at once.
TEST_F(FeedOperations, TheLauncherCheckSaysWhetherThisInstallCanUpdateItself) {
  // A newer tag counts as an update even though the release has no assets.
  server.answer("/repos/q/launcher/releases", 200, R"([{"tag_name":"v1.0.5","assets":[]}])");
  refusal = "this user may not change its folder /usr/bin; ask the package manager";
  const CallOutcome refused = call("GetLauncherVersionCheck");
  // A refusal does not fail the check; it only turns canUpdateItself to false.
  ASSERT_TRUE(refused.ok) << refused.value;
  EXPECT_EQ(refused.value["updateAvailable"], true);
  EXPECT_EQ(refused.value["canUpdateItself"], false);

  refusal.reset();
  EXPECT_EQ(call("GetLauncherVersionCheck").value["canUpdateItself"], true);
}

TEST_F(FeedOperations, FeedErrorsRejectWithTheirText) {
  // Both the status and the body of the feed's answer must reach the page in the error text.
  server.answer("/repos/q/game/releases", 404, R"({"message":"Not Found"})");
  for (const char* name : {"GetGameVersionCheck", "GetGameReleases"}) {
    const CallOutcome outcome = call(name);
    EXPECT_FALSE(outcome.ok) << name;
    EXPECT_EQ(outcome.value, R"(github api returned 404: {"message":"Not Found"})") << name;
  }
}

TEST_F(FeedOperations, TheGameCheckFailsFirstOnTheInstallFolder) {
  // A plain file stands where a parent folder is needed, so creating the install folder fails even
  // for root, which a permission bit would not ensure.
  writeFile(temp.path() / "file", "");
  fs::create_directories(temp.path() / "config" / "QuorvalixLauncher");
  writeFile(temp.path() / "config" / "QuorvalixLauncher" / "config.json",
            R"({"installDir":")" + (temp.path() / "file" / "game").string() + R"("})");
  const CallOutcome outcome = call("GetGameVersionCheck");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "mkdir " + (temp.path() / "file").string() + ": Not a directory");
  EXPECT_TRUE(server.seen().empty());  // the feed was not asked
}

// The install dialog, the update button and `quorvalix status` show what the newest archive costs.
TEST_F(FeedOperations, TheDownloadSizeIsTheArchivesAndTheSpaceAboutTwiceIt) {
  // The route reads this string at each request, so a case swaps the feed by assigning to it. It
  // is changed only between calls, never while one is waiting for an answer.
  std::string releases;
  server.routes().Get("/repos/q/game/releases",
                      [&releases](const httplib::Request&, httplib::Response& response) {
                        response.set_content(releases, "application/json");
                      });
  // The needed space is twice the archive: 3400000 gives 6800000, and the 12 bytes of notes.txt
  // are not counted. An archive without a size keeps its version but reports -1 for both numbers;
  // with no archive or no release the version is empty too.
  const std::pair<std::string, std::string> cases[] = {
      {R"([{"tag_name":"v2.2.0","assets":[
          {"name":"notes.txt","browser_download_url":"https://dl.test/n","size":12},
          {"name":"Quorvalix-2.2.0.zip","browser_download_url":"https://dl.test/g.zip",
           "size":3400000}]}])",
       R"({"version":"2.2.0","downloadBytes":3400000,"neededBytes":6800000})"},
      // Beyond 32 bits, as a large game's archive may be.
      {R"([{"tag_name":"v3.0.0","assets":[{"name":"Q.zip","browser_download_url":"https://dl.test/q",
           "size":5000000000}]}])",
       R"({"version":"3.0.0","downloadBytes":5000000000,"neededBytes":10000000000})"},
      {R"([{"tag_name":"v2.2.0","assets":[{"name":"Q.zip","browser_download_url":"https://dl.test/q"}]}])",
       R"({"version":"2.2.0","downloadBytes":-1,"neededBytes":-1})"},
      {R"([{"tag_name":"v2.2.0","assets":[]}])",
       R"({"version":"","downloadBytes":-1,"neededBytes":-1})"},
      {R"([])", R"({"version":"","downloadBytes":-1,"neededBytes":-1})"},
  };
  for (const auto& [feed, expected] : cases) {
    releases = feed;
    const CallOutcome outcome = call("GetGameDownloadSize");
    ASSERT_TRUE(outcome.ok) << outcome.value;
    EXPECT_EQ(outcome.value.dump(), expected) << feed;
  }
  // An unreadable feed is an error, unlike an empty one, which succeeds with -1.
  releases = "not json";
  EXPECT_FALSE(call("GetGameDownloadSize").ok);
}

TEST_F(FeedOperations, TheDownloadSpeedLimitIsStoredAndAnAbsurdOneRefused) {
  // Takes any Json, so that wrong types can be passed as well as numbers out of range.
  const auto limit = [this](Json bytesPerSecond) {
    return table.call("SetDownloadSpeedLimit", Json::array({std::move(bytesPerSecond)}));
  };
  EXPECT_EQ(call("GetDownloadSpeedLimit").value, 0);
  ASSERT_TRUE(limit(5'000'000).ok);
  EXPECT_EQ(call("GetDownloadSpeedLimit").value, 5'000'000);
  // The whole file is compared, so storing the limit must not write other members beside it.
  EXPECT_EQ(Json::parse(
                readFile(temp.path() / "config" / "QuorvalixLauncher" / "launcher-settings.json")),
            Json::parse(R"({"downloadSpeedLimit": 5000000})"));
  // 500 lies below the minimum of 10000 and 20000000000 above the maximum of 10000000000; text is
  // refused too. After each refusal the earlier limit must still be in place.
  for (const Json& refused : {Json(-1), Json(500), Json(20'000'000'000), Json("5M"), Json(2.5)}) {
    EXPECT_FALSE(limit(refused).ok) << refused;
    EXPECT_EQ(call("GetDownloadSpeedLimit").value, 5'000'000) << refused;
  }
  EXPECT_EQ(limit(-1).value,
            "a download speed limit must be off (0) or from 0.01 MB/s to 10000 MB/s (10000 to "
            "10000000000 bytes per second), not -1 bytes per second");
  // Zero is below the minimum but accepted, because it switches the limit off.
  ASSERT_TRUE(limit(0).ok);
  EXPECT_EQ(call("GetDownloadSpeedLimit").value, 0);
}

}  // namespace
}  // namespace quorvalix
