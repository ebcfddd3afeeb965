/*
 * Runs the move, uninstall and folder-picking actions against a real folder tree and then looks at
 * the disk, the saved config and the events sent. The fixture points HOME and XDG_CONFIG_HOME into
 * a temporary folder and saves the game folder as the configured install folder. The actions take
 * no source folder, so that saved setting is what links a test's files to the call it makes. A
 * move reports through MoveSink, which can also change the disk between two files. The last test
 * starts a real process from the game folder and must end it itself.
 */
#include "install/folder_actions.hpp"

#include "app/app.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <thread>

#include "install/events.hpp"
#include "config/config.hpp"
#include "game/processes.hpp"
#include "install/download_game.hpp"
#include "platform/game_processes.hpp"
#include "platform/process.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/error_of.hpp"
#include "tests/recording_context.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// Records migration events and may act after each one (to make a later step fail).
struct MoveSink : EventSink {
  std::vector<Json> events;
  // Called inside emit with the number of events so far, the current one included, so it acts
  // before the code that emitted the event goes on.
  std::function<void(std::size_t)> afterEvent;
  void emit(std::string_view name, Json::array_t values) override {
    EXPECT_EQ(name, kMigrationProgressEvent);
    events.push_back(values.at(0));
    if (afterEvent) afterEvent(events.size());
  }
};

// Members are built in the order written, and the later ones use temp.path(), so temp has to stay
// first.
class FolderActionsTest : public ::testing::Test {
 protected:
  TempFolder temp;
  ScopedVariable home{"HOME", temp.path().string()};
  ScopedVariable config{"XDG_CONFIG_HOME", (temp.path() / "config").string()};
  fs::path game = temp.path() / "Games" / "Quorvalix";

  void SetUp() override {
    fs::create_directories(game);
    saveConfig(game.string());
  }
  // Writes each file with its own path in the content, so a file that ends up under another's name
  // shows when it is read back.
  void install(const std::vector<std::string>& files) {
    for (const auto& f : files) {
      fs::create_directories((game / f).parent_path());
      writeFile(game / f, "content of " + f);
    }
  }
};

TEST_F(FolderActionsTest, MovingCarriesEveryFileWithOneEventEachAndRecordsTheTarget) {
  install({"Data/Map001.rxdata", "Data/Scripts/Main.rb", "Quorvalix.exe"});
  fs::create_directories(game / "Empty");
  fs::permissions(game / "Quorvalix.exe", fs::perms(0755));
  const fs::path target = temp.path() / "Elsewhere" / "Game";
  MoveSink sink;
  moveInstallDir(sink, target.string());

  // Asserted rather than expected, because the loop below indexes three events.
  ASSERT_EQ(sink.events.size(), 3u);
  const char* files[] = {"Data/Map001.rxdata", "Data/Scripts/Main.rb", "Quorvalix.exe"};
  // The percentage is files done over files in total, rounded down: 1 of 3 gives 33, 2 of 3 gives
  // 66, and the last file gives 100.
  const int percents[] = {33, 66, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sink.events[i].dump(),
              Json(MigrationProgress{i + 1, 3, percents[i], files[i]}).dump());
    EXPECT_EQ(readFile(target / files[i]), std::string("content of ") + files[i]);
  }
  // The mask leaves just the read, write and execute bits, so set-id or sticky bits cannot upset
  // the comparison.
  EXPECT_EQ(fs::status(target / "Quorvalix.exe").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(game));
  EXPECT_FALSE(fs::exists(target / "Empty"));  // folders without files are not carried
  EXPECT_FALSE(fs::exists(target / ".quorvalix-move"));
  EXPECT_EQ(loadConfig(), target.string());
}

TEST_F(FolderActionsTest, MovingToTheSameFolderOrAnEmptyInstallation) {
  install({"Quorvalix.exe"});
  MoveSink sink;
  moveInstallDir(sink, game.string() + "/");  // the same folder: nothing at all happens
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(fs::exists(game / "Quorvalix.exe"));

  // With its last file gone the installation is an empty folder. The move has no file to report,
  // yet it still removes the old folder and records the new one.
  fs::remove(game / "Quorvalix.exe");
  const fs::path target = temp.path() / "New";
  moveInstallDir(sink, target.string());
  EXPECT_TRUE(sink.events.empty());
  EXPECT_FALSE(fs::exists(game));
  EXPECT_EQ(loadConfig(), target.string());
}

TEST_F(FolderActionsTest, MovingAcrossFileSystemsCopiesAndKeepsPermissions) {
  // /dev/shm is a memory file system on Linux, normally separate from the one holding the
  // temporary folder. A rename cannot cross file systems, so the content and the 0755 mode have to
  // be carried by a copy.
  TempFolder shm("/dev/shm");
  install({"Quorvalix.exe", "Saves/slot1.sav"});
  fs::permissions(game / "Quorvalix.exe", fs::perms(0755));
  const fs::path target = shm.path() / "Game";
  MoveSink sink;
  moveInstallDir(sink, target.string());
  EXPECT_EQ(readFile(target / "Saves/slot1.sav"), "content of Saves/slot1.sav");
  EXPECT_EQ(fs::status(target / "Quorvalix.exe").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(game));
}

TEST_F(FolderActionsTest, AMoveThatStopsHalfWayIsFinishedByCallingItAgain) {
  install({"Audio/theme.ogg", "Data/b.rb", "Quorvalix.exe", "version.txt"});
  const fs::path target = temp.path() / "Target";
  MoveSink sink;
  // The version marker goes first, then the files in order. After the second file, a plain file
  // takes the place of the folder the third one needs.
  sink.afterEvent = [&](std::size_t n) {
    // Event 1 is version.txt and event 2 is Audio/theme.ogg. The third file, Data/b.rb, then needs
    // a folder at target/Data, where event 2 has just put a plain file.
    if (n == 1) {
      EXPECT_EQ(sink.events[0].at("file"), "version.txt");
    }
    if (n == 2) writeFile(target / "Data", "in the way");
  };
  // Accepts any error text, since what matters here is that the move stops and what state it
  // leaves behind.
  EXPECT_NE(errorOf([&] { moveInstallDir(sink, target.string()); }), "(no error)");
  EXPECT_EQ(loadConfig(), game.string());  // still the old folder, which no longer counts as
  EXPECT_EQ(installedGameVersion(), "");   // an installation
  EXPECT_TRUE(fs::exists(target / "Audio/theme.ogg"));
  EXPECT_TRUE(fs::exists(game / "Data/b.rb"));

  fs::remove(target / "Data");
  sink.afterEvent = nullptr;
  // Cleared so that the count below covers the second call alone. The target now holds files from
  // the first call, and it is still not refused for being non-empty.
  sink.events.clear();
  moveInstallDir(sink, target.string());
  // Two of the four files were moved before the stop, so 4 - 2 = 2 are left to report.
  EXPECT_EQ(sink.events.size(), 2u);
  for (const char* f : {"Audio/theme.ogg", "Data/b.rb", "Quorvalix.exe", "version.txt"}) {
    EXPECT_TRUE(fs::exists(target / f)) << f;
  }
  EXPECT_FALSE(fs::exists(game));
  EXPECT_EQ(loadConfig(), target.string());
}

TEST_F(FolderActionsTest, UnsafeTargetsAreRefusedWithNothingTouched) {
  install({"Quorvalix.exe", "Saves/slot1.sav"});
  const fs::path other = temp.path() / "Other";
  fs::create_directories(other);
  writeFile(other / "tax-return.pdf", "private");
  // The link's path shares no text with the game folder beyond their common parent, so it can only
  // be recognised by resolving it.
  fs::create_symlink(game, temp.path() / "link-to-game");
  // temp.path() is both the home folder and a parent of the game folder, and the containing-folder
  // message is the one expected. The home folder rule therefore needs its own block below.
  const std::pair<fs::path, const char*> cases[] = {
      {game / "Sub", "the new install folder cannot be inside the current one"},
      {temp.path() / "Games", "the new install folder cannot contain the current one"},
      {temp.path() / "link-to-game",
       "the new install folder is the current one under another name"},
      {"/", "the new install folder cannot contain the current one"},
      {temp.path(), "the new install folder cannot contain the current one"},
      {other, "the new install folder is not empty and holds no installation"},
  };
  for (const auto& [target, text] : cases) {
    MoveSink sink;
    EXPECT_EQ(errorOf([&] { moveInstallDir(sink, target.string()); }), text) << target;
    EXPECT_TRUE(sink.events.empty());
  }
  // The home folder and a root, when they do not contain the current folder.
  {
    // HOME now names a folder that neither contains the game folder nor lies in it, so the
    // containment refusals cannot answer first.
    ScopedVariable elsewhere{"HOME", other.string()};
    // Emptied so that the refusal for a non-empty folder cannot be the one that fires.
    fs::remove(other / "tax-return.pdf");
    MoveSink sink;
    EXPECT_EQ(errorOf([&] { moveInstallDir(sink, other.string()); }),
              "the new install folder cannot be the home folder itself");
  }
  EXPECT_EQ(readFile(game / "Saves/slot1.sav"), "content of Saves/slot1.sav");
  EXPECT_EQ(loadConfig(), game.string());
}

TEST_F(FolderActionsTest, UninstallKeepsTheSavesAndNothingElse) {
  // The lower-case saves folder is a different name on a case-sensitive file system and is removed
  // with the rest. Saves and GlobalPokedex.dat stay, and so does the game folder around them.
  install({"Saves/slot1.sav", "GlobalPokedex.dat", "version.txt", ".gameopts", "Quorvalix.exe",
           "Data/Map001.rxdata", "saves/lower.sav"});
  uninstallGame();
  EXPECT_EQ(filesIn(game), (std::vector<std::string>{"GlobalPokedex.dat", "Saves"}));
  EXPECT_EQ(readFile(game / "Saves/slot1.sav"), "content of Saves/slot1.sav");
  uninstallGame();  // nothing installed: nothing removed, no error
  EXPECT_EQ(filesIn(game), (std::vector<std::string>{"GlobalPokedex.dat", "Saves"}));
}

TEST_F(FolderActionsTest, UninstallRefusesTheHomeFolder) {
  writeFile(temp.path() / "notes.txt", "mine");
  // Replaces the install folder saved by SetUp with the folder HOME points to.
  saveConfig(temp.path().string());
  EXPECT_EQ(errorOf([] { uninstallGame(); }),
            "refusing to uninstall: the install folder is the home folder");
  EXPECT_TRUE(fs::exists(temp.path() / "notes.txt"));
}

TEST_F(FolderActionsTest, PickingStartsInTheInstallFolderWithTheFixedTitle) {
  RecordingContext ctx;
  App app("1.0.4");
  app.startup(ctx);
  ctx.answerPickerWith("/chosen/folder");
  EXPECT_EQ(app.SelectInstallFolder(), "/chosen/folder");
  // An empty answer comes back as it is, not replaced by the current install folder.
  ctx.answerPickerWith("");
  EXPECT_EQ(app.SelectInstallFolder(), "");
  const auto calls = ctx.pickerCalls();
  ASSERT_EQ(calls.size(), 2u);
  // The first half of a recorded call is the folder the picker opens in, here the one SetUp saved
  // in the config.
  EXPECT_EQ(calls[0].first, game);
  EXPECT_EQ(calls[0].second, "Choisir le dossier d'installation");
}

}  // namespace
}  // namespace quorvalix

namespace quorvalix {
namespace {

// A running game keeps install, move and uninstall away from its folder.
TEST_F(FolderActionsTest, ARunningGameRefusesMoveUninstallAndInstall) {
  // The running check takes process names and a folder, so the sample program is copied into the
  // install folder under the game's own file name.
  fs::copy_file(QUORVALIX_SAMPLE_GAME, game / "Quorvalix.exe");
  writeFile(game / "lifetime-ms", "20000");
  platform::startProcess({.executable = game / "Quorvalix.exe", .workingFolder = game});
  // A started process may take a moment to be found by name and folder. This waits at most 100
  // times 20 ms, about 2 seconds, and stops as soon as it shows up.
  for (int i = 0; i < 100 && !platform::anyProcessRunning(gameProcessNames, game); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  MoveSink sink;
  EXPECT_EQ(errorOf([&] { moveInstallDir(sink, (temp.path() / "New").string()); }),
            "the game is currently running, close it before moving the installation");
  EXPECT_EQ(errorOf([] { uninstallGame(); }),
            "the game is currently running, close it before uninstalling");
  // The feed offers a complete release, so a lack of anything to install cannot be the reason for
  // the refusal.
  LoopbackServer server;
  server.answer("/repos/q/game/releases", 200,
                R"([{"tag_name":"v2","assets":[{"name":"g.zip","browser_download_url":")" +
                    server.base() + R"(/g.zip"}]}])");
  RecordingContext events;
  EXPECT_EQ(errorOf([&] { downloadGame(events, server.base(), "q/game"); }),
            "the game is currently running, close it before (re)installing");
  // Comes after the three refusals because each needs the game alive. Those checks are
  // expectations, not assertions, so a failed one still lets the test reach this line.
  platform::killProcesses(gameProcessNames, game);
  EXPECT_TRUE(fs::exists(game / "Quorvalix.exe"));
  EXPECT_FALSE(fs::exists(temp.path() / "New"));
}

}  // namespace
}  // namespace quorvalix
