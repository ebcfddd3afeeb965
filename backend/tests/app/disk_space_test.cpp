// The room check through App: an install (of the newest or of a chosen release), a repair or a
// move whose file system lacks the room is refused at once, naming the sizes and the folder, with
// nothing fetched and nothing changed; needs on one file system are added up; a move that renames
// on one file system needs no room. Small file systems of their own need root (as in CI).
#include <gtest/gtest.h>

#include <atomic>

#include "app/bindings.hpp"
#include "core/byte_size.hpp"
#include "install/events.hpp"
#include "install/space_check.hpp"
#include "platform/disk_space.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"
#include "tests/small_file_system.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

class AppDiskSpace : public ::testing::Test, protected PlayerProfile {
 protected:
  LoopbackServer server;
  RecordingContext ctx;
  std::unique_ptr<App> app;
  std::unique_ptr<OperationTable> table;
  // The archive's size as the feed announces it; the bytes sent are the archive's own.
  std::atomic<std::int64_t> announced{-1};
  std::string archive;

  void SetUp() override {
    makeZip(temp.path() / "built.zip", {{"Quorvalix.exe", "game"},
                                        {"Data/a.bin", noise(4'000'000, 1), std::nullopt, false},
                                        {"Data/b.bin", noise(4'000'000, 2), std::nullopt, false}});
    archive = readFile(temp.path() / "built.zip");
    server.answer("/game.zip", 200, archive, "application/zip");
    server.routes().Get("/repos/q/game/releases", [this](const httplib::Request&,
                                                         httplib::Response& response) {
      response.set_content(R"([{"tag_name":"v1.2.0","assets":[{"name":"game.zip","size":)" +
                               std::to_string(announced.load()) + R"(,"browser_download_url":")" +
                               server.base() + R"(/game.zip"}]}])",
                           "application/json");
    });
    announced = static_cast<std::int64_t>(archive.size());
    app = std::make_unique<App>("1.0.4", FeedSettings{server.base(), "q/game", "q/launcher"});
    app->startup(ctx);
    table = std::make_unique<OperationTable>(bindApp(*app));
  }
  void TearDown() override { app->shutdown(); }

  CallOutcome call(std::string_view name, Json args = Json::array()) {
    return table->call(name, args);
  }

  std::size_t archiveRequests() const {
    std::size_t count = 0;
    for (const LoopbackServer::Seen& seen : server.seen()) count += seen.path == "/game.zip";
    return count;
  }

  // The refusal for `needed` bytes on the file system of `folder`, as it stands now.
  static std::string refusal(std::uint64_t needed, const fs::path& folder, const fs::path& on) {
    return "not enough disk space: " + byteSizeText(static_cast<double>(needed)) + " needed, " +
           byteSizeText(static_cast<double>(platform::diskSpace(on).freeBytes)) + " free on " +
           folder.string();
  }

  void installInto(const fs::path& folder) {
    game = folder;
    saveConfig(game.string());
  }
};

TEST_F(AppDiskSpace, AnInstallShortOfRoomIsRefusedBeforeAnyByteNamingTheFolderThatIsShort) {
  SmallFileSystem small(temp.path() / "small", "2m");
  REQUIRE_ROOT_MOUNT(small);
  announced = 600'000;
  // The archive waits beside the game on its file system, then its files: counted twice, one
  // margin. The temporary folder is not written to.
  installInto(temp.path() / "small" / "Game");
  fs::create_directories(temp.path() / "tmp");
  ScopedVariable temporary{"TMPDIR", (temp.path() / "tmp").string()};
  for (const auto& [operation, args] :
       {std::pair{"DownloadGame", Json::array()},
        std::pair{"DownloadGameVersion", Json::array({"v1.2.0"})}}) {
    EXPECT_EQ(call(operation, args).value,
              refusal(2 * 600'000 + kDiskSpaceMargin, game, temp.path() / "small"))
        << operation;
  }
  EXPECT_EQ(archiveRequests(), 0u);
  EXPECT_TRUE(ctx.eventsNamed(kDownloadProgressEvent).empty());
  EXPECT_TRUE(filesIn(game).empty());  // resolving the folder makes it, empty
  EXPECT_TRUE(filesIn(temp.path() / "tmp").empty());
}

TEST_F(AppDiskSpace, ASmallTemporaryFolderDoesNotStopAnInstall) {
  SmallFileSystem small(temp.path() / "small", "2m");
  REQUIRE_ROOT_MOUNT(small);
  installInto(temp.path() / "Game");
  fs::create_directories(temp.path() / "small" / "tmp");
  ScopedVariable temporary{"TMPDIR", (temp.path() / "small" / "tmp").string()};
  const CallOutcome install = call("DownloadGame");
  ASSERT_TRUE(install.ok) << install.value;
  EXPECT_EQ(call("GetGameVersion").value, "1.2.0");
  EXPECT_TRUE(filesIn(temp.path() / "small" / "tmp").empty());
}

TEST_F(AppDiskSpace, ARepairNeedsRoomForTheDamagedFilesOnlyAndIsRefusedBeforeTheDownload) {
  SmallFileSystem small(temp.path() / "small", "48m");
  REQUIRE_ROOT_MOUNT(small);
  installInto(temp.path() / "small" / "Game");
  ASSERT_TRUE(call("DownloadGame").ok);
  writeFile(game / "Data" / "a.bin", "damaged");
  // Room for the margin, not for it and the 4 MB to write again.
  fillUp(temp.path() / "small" / "filler", 18'000'000);
  const std::size_t downloads = archiveRequests();

  EXPECT_EQ(call("RepairGameFiles").value,
            refusal(4'000'000 + kDiskSpaceMargin, game, temp.path() / "small"));
  EXPECT_EQ(archiveRequests(), downloads);
  EXPECT_EQ(readFile(game / "Data" / "a.bin"), "damaged");
  EXPECT_TRUE(temporaryFiles().empty());

  fs::remove(temp.path() / "small" / "filler");
  const CallOutcome repair = call("RepairGameFiles");
  ASSERT_TRUE(repair.ok) << repair.value;
  EXPECT_EQ(readFile(game / "Data" / "a.bin"), noise(4'000'000, 1));
}

TEST_F(AppDiskSpace, AMoveAcrossFileSystemsNeedsRoomForTheFolderAndARenameNeedsNone) {
  SmallFileSystem small(temp.path() / "small", "32m");
  REQUIRE_ROOT_MOUNT(small);
  ASSERT_TRUE(call("DownloadGame").ok);
  fs::create_directories(game / "Saves");
  writeFile(game / "Saves" / "slot1.sav", "hero at level 12");
  fillUp(temp.path() / "small" / "filler", 12'000'000);
  std::uint64_t folderBytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    if (entry.is_regular_file()) folderBytes += entry.file_size();
  }
  const fs::path target = temp.path() / "small" / "Moved";

  EXPECT_EQ(call("MoveInstallDir", Json::array({target.string()})).value,
            refusal(folderBytes + kDiskSpaceMargin, target, temp.path() / "small"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(call("GetInstallDir").value, game.string());
  EXPECT_EQ(readFile(game / "Saves" / "slot1.sav"), "hero at level 12");
  EXPECT_TRUE(ctx.eventsNamed(kMigrationProgressEvent).empty());

  // Within one file system, full as it is, every file is renamed.
  fs::remove(temp.path() / "small" / "filler");
  ASSERT_TRUE(call("MoveInstallDir", Json::array({target.string()})).ok);
  // Room for the move's own marker, far from the folder's 8 MB.
  fillUp(temp.path() / "small" / "filler", 1'000'000);
  const fs::path renamed = temp.path() / "small" / "Renamed";
  const CallOutcome move = call("MoveInstallDir", Json::array({renamed.string()}));
  ASSERT_TRUE(move.ok) << move.value;
  EXPECT_EQ(readFile(renamed / "Saves" / "slot1.sav"), "hero at level 12");
  EXPECT_EQ(call("GetGameVersion").value, "1.2.0");
}

}  // namespace
}  // namespace quorvalix
