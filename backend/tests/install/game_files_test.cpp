/*
 * Checks an installed game against the record of its files and repairs it from a release archive.
 * SetUp installs version 1.2.0 from a loopback server through downloadGame, which also writes the
 * record. Tests then damage files, remove the record or change the release feed, and call the
 * check or the repair. They judge the outcome by the returned report, the files on disk, the
 * stages announced and the paths the server was asked for. Publishing changes just the feed; both
 * archives stay available at their own paths.
 */
#include "install/game_files.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <mutex>

#include "config/config.hpp"
#include "install/download_game.hpp"
#include "install/events.hpp"
#include "install/folder_actions.hpp"
#include "tests/error_of.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// The same CRC-32 that zip archives store for their entries, which is why it can be compared with
// the recorded checksums.
std::uint32_t crcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Shared by the archive, the expected checksum and the same-size damage, so all of them start from
// identical bytes.
const std::string kExe(150000, 'x');

// Version 1.2.0 is installed from the loopback feed; the feed may then offer a newer version whose
// files differ, so a repair that took the newest archive would show.
class GameFilesTest : public ::testing::Test, protected PlayerProfile {
 protected:
  LoopbackServer server;
  RecordingContext events;
  // Guards feed, which the test thread replaces in publish while the server's handler may be
  // reading it.
  std::mutex feedLock;
  std::string feed = "[]";

  void SetUp() override {
    // The handler reads feed at each request, so a later publish takes effect without registering
    // the route again.
    server.routes().Get("/repos/q/game/releases",
                        [this](const httplib::Request&, httplib::Response& r) {
                          std::lock_guard lock(feedLock);
                          r.set_content(feed, "application/json");
                        });
    // Five entries but three files: the two folder entries do not count in the reports. Mode
    // 0100755 is a regular file its owner can execute, which a repair has to preserve.
    serveZip("/v1.2.0.zip", {{"Quorvalix.exe", kExe, 0100755},
                             {"Data/", ""},
                             {"Data/Map001.rxdata", "map one"},
                             {"Data/Sub/Tiles.png", "tiles"},
                             {"Saves/", ""}});
    serveZip("/v2.0.0.zip", {{"Quorvalix.exe", "newer"},
                             {"Data/Map001.rxdata", "newer map"},
                             {"Data/Sub/Tiles.png", "newer tiles"}});
    publish({"v1.2.0"});
    // A context of its own keeps the install's events out of the member events, which the tests
    // read for the check and repair stages.
    RecordingContext installing;
    downloadGame(installing, server.base(), "q/game");
  }

  void serveZip(const std::string& path, const std::vector<ZipItem>& items) {
    const fs::path zip = temp.path() / ("built" + std::to_string(built++) + ".zip");
    makeZip(zip, items);
    server.answer(path, 200, readFile(zip), "application/zip");
  }
  // Numbers the archives so that each one is built under its own file name.
  int built = 0;

  // The feed lists these tags, newest first, each with its archive.
  void publish(const std::vector<std::string>& tags) {
    std::string list = "[";
    for (const std::string& tag : tags) {
      // The list starts as a single bracket, so a greater length means an entry is already there
      // and a comma is due.
      if (list.size() > 1) list += ",";
      list += R"({"tag_name":")" + tag +
              R"(","assets":[{"name":"game.zip","browser_download_url":")" + server.base() + "/" +
              tag + R"(.zip"}]})";
    }
    std::lock_guard lock(feedLock);
    feed = list + "]";
  }

  // Folds repeated progress of one stage into a single name but keeps a stage that returns later:
  // verifying, verifying, downloading, verifying gives three names.
  std::vector<std::string> stages() const {
    std::vector<std::string> seen;
    for (const auto& values : events.eventsNamed(kVerifyProgressEvent)) {
      const std::string stage = values.at(0).at("stage");
      if (seen.empty() || seen.back() != stage) seen.push_back(stage);
    }
    return seen;
  }

  // Counts every request the server has seen for the path, including those SetUp made while
  // installing.
  std::size_t downloadsOf(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& seen : server.seen()) n += seen.path == path;
    return n;
  }
};

TEST_F(GameFilesTest, AnInstallRecordsItsFilesAndChecksIntact) {
  const auto files = readFilesManifest(game);
  ASSERT_TRUE(files);
  // Files only, sorted, with the archive's sizes and checksums; never the version marker.
  EXPECT_EQ(*files, (std::vector<ArchivedFile>{
                        {"Data/Map001.rxdata", 7, crcOf("map one")},
                        {"Data/Sub/Tiles.png", 5, crcOf("tiles")},
                        {"Quorvalix.exe", kExe.size(), crcOf(kExe)},
                    }));

  const GameFilesReport report = verifyGameFiles(events);
  // The report holds the number of recorded files, the missing ones, the damaged ones, and whether
  // a record exists.
  EXPECT_EQ(report, (GameFilesReport{3, {}, {}, true}));
  const auto progress = events.eventsNamed(kVerifyProgressEvent);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().at(0), (Json{{"stage", "verifying"}, {"percent", 100}}));
}

TEST_F(GameFilesTest, DamageIsFoundAndThePlayersOwnFilesAreIgnored) {
  std::string exe = kExe;
  exe[74000] = 'y';  // one byte, same size: only the checksum tells
  writeFile(game / "Quorvalix.exe", exe);
  writeFile(game / "Data/Sub/Tiles.png", "tile");  // shorter
  fs::remove(game / "Data/Map001.rxdata");
  writeFile(game / "Saves/Save1.rxdata", "mine");
  // Lies in a folder the game also uses, so it is the record that decides what gets checked, not
  // the folder a file is in.
  writeFile(game / "Data/mod.txt", "mine too");

  // The damaged files come in path order, not in the order they were damaged above.
  EXPECT_EQ(
      verifyFolder(game),
      (GameFilesReport{3, {"Data/Map001.rxdata"}, {"Data/Sub/Tiles.png", "Quorvalix.exe"}, true}));
  // One thread or two, the same answer.
  EXPECT_EQ(verifyFolder(game, {}, {}, 1), verifyFolder(game, {}, {}, 2));
}

TEST_F(GameFilesTest, RepairRewritesOnlyTheDamagedFilesFromTheInstalledVersion) {
  publish({"v2.0.0", "v1.2.0"});  // an update is out; the installed version is still 1.2.0
  writeFile(game / "Quorvalix.exe", std::string(kExe.size(), 'z'));
  // Removes the folder along with its file, so the repair has to create the folder again before it
  // can write there.
  fs::remove_all(game / "Data/Sub");
  writeFile(game / "Saves/Save1.rxdata", "mine");
  // A day in the past: if the repair rewrote this intact file, its time would jump to the present
  // and the comparison below would fail.
  const auto untouchedTime = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(game / "Data/Map001.rxdata", untouchedTime);

  const GameFilesReport after = repairGameFiles(events, server.base(), "q/game");

  EXPECT_EQ(after, (GameFilesReport{3, {}, {}, true}));
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), kExe);
  EXPECT_EQ(fs::status(game / "Quorvalix.exe").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  EXPECT_EQ(readFile(game / "Data/Sub/Tiles.png"), "tiles");
  EXPECT_EQ(fs::last_write_time(game / "Data/Map001.rxdata"), untouchedTime);
  EXPECT_EQ(readFile(game / "Saves/Save1.rxdata"), "mine");
  EXPECT_EQ(readFile(game / "version.txt"), "1.2.0");
  EXPECT_EQ(downloadsOf("/v2.0.0.zip"), 0u);
  // The second verifying stage shows that the files are checked again once the repair has written
  // them.
  EXPECT_EQ(stages(),
            (std::vector<std::string>{"verifying", "downloading", "repairing", "verifying"}));
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
  // Nothing of the rewriting is left beside the files.
  EXPECT_EQ(filesIn(game / "Data/Sub"), std::vector<std::string>{"Tiles.png"});
}

TEST_F(GameFilesTest, RepairOfAnIntactInstallationDownloadsNothing) {
  EXPECT_EQ(repairGameFiles(events, server.base(), "q/game"), (GameFilesReport{3, {}, {}, true}));
  EXPECT_EQ(downloadsOf("/v1.2.0.zip"), 1u);  // the install's own
}

TEST_F(GameFilesTest, WithoutARecordRepairReinstallsTheInstalledVersion) {
  publish({"v2.0.0", "v1.2.0"});
  removeFilesManifest(game);
  fs::remove(game / "Data/Map001.rxdata");
  writeFile(game / "Saves/Save1.rxdata", "mine");

  // Without a record there is nothing to compare with, so the deleted map is not reported as
  // missing and the call does not fail.
  EXPECT_EQ(verifyGameFiles(events), (GameFilesReport{0, {}, {}, false}));
  // The reinstall writes a new record, which is why the report now counts three files and ends in
  // true.
  EXPECT_EQ(repairGameFiles(events, server.base(), "q/game"), (GameFilesReport{3, {}, {}, true}));
  EXPECT_EQ(readFile(game / "Data/Map001.rxdata"), "map one");
  EXPECT_EQ(readFile(game / "version.txt"), "1.2.0");
  EXPECT_EQ(readFile(game / "Saves/Save1.rxdata"), "mine");
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

TEST_F(GameFilesTest, RepairRefusals) {
  // Something must be damaged here, because repairing an intact installation returns without
  // needing a release.
  fs::remove(game / "Quorvalix.exe");
  publish({"v2.0.0"});  // the installed version is gone from the feed
  EXPECT_EQ(errorOf([&] { repairGameFiles(events, server.base(), "q/game"); }),
            "no release of the installed version 1.2.0 to repair from");
  EXPECT_FALSE(fs::exists(game / "Quorvalix.exe"));
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});

  // The record and the other files are still in place, so the missing version marker alone makes
  // the game count as not installed.
  fs::remove(game / "version.txt");
  EXPECT_EQ(errorOf([&] { repairGameFiles(events, server.base(), "q/game"); }),
            "the game is not installed");
  EXPECT_EQ(errorOf([&] { verifyGameFiles(events); }), "the game is not installed");
}

TEST_F(GameFilesTest, ARecordNamingPathsOutsideTheFolderIsRefusedWhole) {
  writeFile(temp.path() / "outside.txt", "not the game's");
  // The first two paths lead to the same file beside the game folder, the second by entering Data
  // and climbing twice. The third names the parent folder itself.
  for (const std::string path : {"../outside.txt", "Data/../../outside.txt", "Data/../.."}) {
    // The first entry has an acceptable path but a wrong size, 1 instead of 7. Acting on it before
    // refusing the second would rewrite the map or report it as damaged.
    writeFile(game / std::string(kFilesManifest),
              R"({"files":[{"path":"Data/Map001.rxdata","size":1,"crc32":0},{"path":")" + path +
                  R"(","size":1,"crc32":0}]})");
    const std::string refusal = "invalid file path in the record of installed files: " + path;
    EXPECT_EQ(errorOf([&] { verifyFolder(game); }), refusal);
    EXPECT_EQ(errorOf([&] { repairGameFiles(events, server.base(), "q/game"); }), refusal);
    EXPECT_EQ(readFile(temp.path() / "outside.txt"), "not the game's");
    EXPECT_EQ(readFile(game / "Data/Map001.rxdata"), "map one");
  }
  // Valid JSON whose path is a number, so it fails on its type and gets a different message from a
  // path that leaves the folder.
  writeFile(game / std::string(kFilesManifest), R"({"files":[{"path":7}]})");
  EXPECT_EQ(errorOf([&] { verifyFolder(game); }), "the record of installed files is damaged");
}

TEST_F(GameFilesTest, UninstallRemovesTheRecordAndAMoveCarriesIt) {
  const fs::path target = temp.path() / "Moved";
  moveInstallDir(events, target.string());
  EXPECT_TRUE(fs::exists(target / std::string(kFilesManifest)));
  // No folder is passed, so an intact result means the check followed the config to the new place.
  // The uninstall below does the same.
  EXPECT_EQ(verifyGameFiles(events), (GameFilesReport{3, {}, {}, true}));

  uninstallGame();
  EXPECT_FALSE(fs::exists(target / std::string(kFilesManifest)));
}

TEST_F(GameFilesTest, AStopRequestEndsTheCheck) {
  std::stop_source stop;
  // Requested before the check starts, so the call has to end in an error rather than return a
  // partial report.
  stop.request_stop();
  EXPECT_EQ(errorOf([&] { verifyFolder(game, {}, stop.get_token()); }), "the launcher is closing");
}

}  // namespace
}  // namespace quorvalix
