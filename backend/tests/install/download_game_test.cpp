/*
 * Runs downloadGame and installArchive against HTTP servers on loopback, then checks the game
 * folder, the recorded progress events and the temporary files left behind. A test first registers
 * a release list and an archive answer, because downloadGame looks up the list and follows the
 * address it finds there. The fixture shares one server, one event recorder and the bytes of one
 * archive, which tests serve whole, in chunks or cut short.
 */
#include "install/download_game.hpp"

#include <gtest/gtest.h>

#include "install/events.hpp"
#include "config/config.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/error_of.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/net/scripted_server.hpp"
#include "tests/sha256_digest.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// The folders temp and game are inherited, so they exist before the server and the recorder are
// built.
class DownloadGameTest : public ::testing::Test, protected PlayerProfile {
 protected:
  LoopbackServer server;
  RecordingContext events;
  std::string archive;

  void SetUp() override {
    const fs::path zip = temp.path() / "built.zip";
    // Three entries, the empty folder included, so extraction is expected to report 100/3, 200/3
    // and 300/3 rounded down: 33, 66, 100.
    makeZip(zip, {{"Quorvalix.exe", std::string(150000, 'x'), 0100755},
                  {"Data/Map001.rxdata", "map"},
                  {"Saves/", ""}});
    archive = readFile(zip);
  }

  // The newest release carries the archive at `path` on the loopback server.
  void publish(const std::string& path) { publishAt(server.base() + path); }

  // The newest release carries the archive at `url`, with `digest` when one is given.
  void publishAt(const std::string& url, const std::string& digest = {}) {
    // The member brings its own leading comma, so leaving it out still gives valid JSON.
    const std::string digestMember = digest.empty() ? "" : R"(,"digest":")" + digest + R"(")";
    // The text asset comes first, so picking an asset by position would fetch the wrong one. The
    // tag v1.2.0 is expected in version.txt without its "v".
    server.answer("/repos/q/game/releases", 200,
                  R"([{"tag_name":"v1.2.0","html_url":"https://example.test/r","assets":[)"
                  R"({"name":"notes.txt","browser_download_url":")" +
                      server.base() +
                      R"(/notes"},)"
                      R"({"name":"game.zip","browser_download_url":")" +
                      url + R"(")" + digestMember + R"(}]}])");
  }

  // Keeps the order of emission, which the tests rely on. An event without a stage or percent
  // throws here and so fails the test.
  std::vector<std::pair<std::string, std::int64_t>> progress() const {
    std::vector<std::pair<std::string, std::int64_t>> seen;
    for (const auto& values : events.eventsNamed(kDownloadProgressEvent)) {
      seen.emplace_back(values.at(0).at("stage"), values.at(0).at("percent"));
    }
    return seen;
  }
};

TEST_F(DownloadGameTest, InstallsTheNewestArchiveWithProgressThenDone) {
  fs::create_directories(game);
  writeFile(game / "mod.txt", "not in the archive");
  server.answer("/game.zip", 200, archive, "application/zip");
  publish("/game.zip");

  downloadGame(events, server.base(), "q/game");

  const auto seen = progress();
  // At least one download step plus the four steps of the tail below.
  ASSERT_GE(seen.size(), 5u);
  // Starting at -1 lets a first step of 0 pass, and makes the check for 100 fail if no download
  // step came at all.
  std::int64_t last = -1;
  std::size_t i = 0;
  for (; i < seen.size() && seen[i].first == "downloading"; ++i) {
    EXPECT_GE(seen[i].second, last);
    last = seen[i].second;
  }
  EXPECT_EQ(last, 100);
  // Everything after the first run of download steps must match exactly, so a late download step
  // would fail here too.
  const std::vector<std::pair<std::string, std::int64_t>> tail(seen.begin() + i, seen.end());
  EXPECT_EQ(tail, (std::vector<std::pair<std::string, std::int64_t>>{
                      {"extracting", 33}, {"extracting", 66}, {"extracting", 100}, {"done", 100}}));
  EXPECT_EQ(readFile(game / "version.txt"), "1.2.0");
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), std::string(150000, 'x'));
  EXPECT_EQ(readFile(game / "mod.txt"), "not in the archive");
  EXPECT_TRUE(fs::exists(game / ".gameopts"));
  EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(DownloadGameTest, AnUpdateRemovesWhatTheNewVersionNoLongerHasAndNothingElse) {
  // Both archives are built at the same path; each is read into the server's answer before the
  // next is built.
  auto serve = [&](const std::string& path, const std::vector<ZipItem>& items) {
    const fs::path zip = temp.path() / "built.zip";
    makeZip(zip, items);
    server.answer(path, 200, readFile(zip), "application/zip");
  };
  // Each file is a different case: one shares its folder with a player's file, one is alone in its
  // folder, and one is shipped inside Saves.
  serve("/v1.zip", {{"Quorvalix.exe", "one"},
                    {"Data/maps/region-1.map", "old map"},
                    {"Data/old/only-in-one.txt", "gone in two"},
                    {"Saves/readme.txt", "shipped with one"}});
  serve("/v2.zip", {{"Quorvalix.exe", "two"}, {"Data/maps/region-2.map", "new map"}});
  installArchive(game, {server.base() + "/v1.zip"}, "1.0.0", {});
  // Written between the two installs, so neither archive lists these files and the update has to
  // leave them.
  writeFile(game / "Data" / "maps" / "my-map.map", "the player's");
  writeFile(game / "Saves" / "slot1.sav", "progress");

  installArchive(game, {server.base() + "/v2.zip"}, "2.0.0", {});
  EXPECT_FALSE(fs::exists(game / "Data" / "maps" / "region-1.map"));
  EXPECT_FALSE(fs::exists(game / "Data" / "old"));  // emptied, so gone
  EXPECT_EQ(readFile(game / "Data" / "maps" / "region-2.map"), "new map");
  EXPECT_EQ(readFile(game / "Data" / "maps" / "my-map.map"), "the player's");
  EXPECT_EQ(readFile(game / "Saves" / "readme.txt"),
            "shipped with one");  // the saves' folder is kept
  EXPECT_EQ(readFile(game / "Saves" / "slot1.sav"), "progress");
}

TEST_F(DownloadGameTest, WithoutAnnouncedLengthEveryDownloadStepReadsZero) {
  // A chunked answer carries no Content-Length, so there is no total to work a percentage from.
  server.routes().Get("/chunked.zip", [this](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider(
        "application/zip", [this](size_t offset, httplib::DataSink& sink) {
          // The offset counts the bytes already sent. An archive of 100000 bytes would go out as
          // 40000, 40000 and 20000, and the next call, at offset 100000, ends the answer.
          if (offset < archive.size()) {
            sink.write(archive.data() + offset, std::min<size_t>(40000, archive.size() - offset));
          } else {
            sink.done();
          }
          return true;
        });
  });
  publish("/chunked.zip");
  downloadGame(events, server.base(), "q/game");
  for (const auto& [stage, percent] : progress()) {
    if (stage == "downloading") {
      EXPECT_EQ(percent, 0);
    }
  }
  EXPECT_EQ(progress().back(), (std::pair<std::string, std::int64_t>{"done", 100}));
}

TEST_F(DownloadGameTest, FailuresLeaveNoTemporaryArchiveAndNoDone) {
  publish("/missing.zip");  // the server answers 404
  // The only asset is named in capitals, and this release is expected not to count as
  // downloadable.
  server.answer("/repos/q/none/releases", 200,
                R"([{"tag_name":"v1","assets":[{"name":"GAME.ZIP","browser_download_url":"x"}]}])");
  try {
    downloadGame(events, server.base(), "q/game");
    FAIL() << "a missing archive installed";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "download failed: HTTP 404");
  }
  EXPECT_TRUE(temporaryFiles().empty());
  // The error answer's body must not be reported as download progress.
  EXPECT_TRUE(progress().empty());
  EXPECT_FALSE(fs::exists(game / "version.txt"));

  try {
    downloadGame(events, server.base(), "q/none");
    FAIL() << "a release without a .zip installed";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "no downloadable release found for the game");
  }
}

// Serves `file` twice over four connections: the first of each pair is dropped half way. The
// first pair honours "Range: bytes=N-", the second ignores it.
std::string cutHalfWay(const std::string& file, const std::string& head, int connection) {
  const std::size_t asked = head.find("Range: bytes=");
  // 13 is the length of "Range: bytes=", and stoul stops at the dash after the number.
  const std::size_t from =
      connection >= 2 || asked == std::string::npos ? 0 : std::stoul(head.substr(asked + 13));
  // The last position in Content-Range is inclusive: resuming 1000 bytes at 500 gives "bytes
  // 500-999/1000" and a Content-Length of 500.
  std::string reply = from == 0 ? "HTTP/1.1 200 OK\r\n"
                                : "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                      std::to_string(from) + "-" + std::to_string(file.size() - 1) +
                                      "/" + std::to_string(file.size()) + "\r\n";
  reply += "Content-Length: " + std::to_string(file.size() - from) + "\r\n\r\n";
  // Connections count from 0, so the even ones stop at the middle although Content-Length
  // announced everything, which the client sees as a broken transfer.
  const std::size_t end = connection % 2 == 0 ? file.size() / 2 : file.size();
  return reply + file.substr(from, end - from);
}

TEST_F(DownloadGameTest, ADroppedConnectionResumesOrStartsOverAndInstallsTheSameArchive) {
  ScriptedServer files([this](const std::string& head, int connection) {
    return ScriptedServer::Reply{cutHalfWay(archive, head, connection)};
  });
  publishAt(files.url("/game.zip"), sha256Digest(archive));
  // The names only label the passes. The behaviour follows the connection number, so the first
  // pass must use exactly two connections for the second to start at connection 2.
  for (const char* name : {"range honoured", "range ignored"}) {
    SCOPED_TRACE(name);
    fs::remove_all(game);
    RecordingContext run;

    downloadGame(run, server.base(), "q/game");

    EXPECT_EQ(readFile(game / "Quorvalix.exe"), std::string(150000, 'x'));
    EXPECT_EQ(readFile(game / "version.txt"), "1.2.0");
    EXPECT_TRUE(temporaryFiles().empty());
    // Progress may not fall back, even in the second pass, where the archive starts again from its
    // first byte.
    std::int64_t last = 0;
    for (const auto& values : run.eventsNamed(kDownloadProgressEvent)) {
      if (values.at(0).at("stage") != "downloading") break;
      EXPECT_GE(values.at(0).at("percent"), last);
      last = values.at(0).at("percent");
    }
    EXPECT_EQ(last, 100);
  }
  const auto heads = files.heads();
  // Two connections for each pass; a further retry would show up here.
  ASSERT_EQ(heads.size(), 4u);
  EXPECT_NE(heads[1].find("Range: bytes=" + std::to_string(archive.size() / 2) + "-"),
            std::string::npos);
}

TEST_F(DownloadGameTest, AnArchiveThatDoesNotMatchItsDigestIsNeverUnpacked) {
  server.answer("/game.zip", 200, archive, "application/zip");
  // The archive itself is intact, so only the digest comparison can reject it.
  publishAt(server.base() + "/game.zip", sha256Digest(archive + "tampered"));
  EXPECT_EQ(errorOf([&] { downloadGame(events, server.base(), "q/game"); }),
            "download corrupted: sha-256 mismatch");
  EXPECT_TRUE(filesIn(game).empty());  // the install folder is made, and nothing put in it
  EXPECT_TRUE(temporaryFiles().empty());
  for (const auto& [stage, percent] : progress()) EXPECT_EQ(stage, "downloading");
}

}  // namespace
}  // namespace quorvalix
