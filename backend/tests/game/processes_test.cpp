// Game process control with real processes: a sample program copied into a temporary install
// folder as Quorvalix.exe, started, found, stopped and watched.
#include "game/processes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/bindings.hpp"
#include "game/graphics.hpp"
#include "platform/game_processes.hpp"
#include "platform/process.hpp"
#include "tests/eventually.hpp"
#include "tests/recording_context.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace quorvalix {
namespace {

constexpr WatchTimings kQuickWatch{100ms, 100ms};

class GameProcesses : public ::testing::Test {
 protected:
  TempFolder temp;
  ScopedVariable xdg{"XDG_CONFIG_HOME", (temp.path() / "config").string()};
  ScopedVariable home{"HOME", (temp.path() / "home").string()};
  ScopedVariable prime{"DRI_PRIME", std::nullopt};  // the sample game reports it
  fs::path installDir = temp.path() / "home" / "QuorvalixLauncher" / "Game";
  RecordingContext events;
  std::size_t launches = 0;
  JobRunner watchers;  // after `events`: joined before it goes

  void TearDown() override {
    // Nothing outlives the test: no sample game, and no watcher still holding `events`.
    platform::killProcesses(gameProcessNames, temp.path());
    events.waitForEvents(kGameExitedEvent, launches, 10s);
  }

  // The sample game as `name` in `folder`, living `lifetimeMs` once started.
  static fs::path installSample(const fs::path& folder, int lifetimeMs = 30000,
                                const std::string& name = "Quorvalix.exe") {
    fs::create_directories(folder);
    fs::copy_file(QUORVALIX_SAMPLE_GAME, folder / name, fs::copy_options::overwrite_existing);
    writeFile(folder / "lifetime-ms", std::to_string(lifetimeMs));
    return folder / name;
  }

  // Starts it as a player would outside the launcher, and waits until it runs.
  static void startOutsideLauncher(const fs::path& executable) {
    const std::size_t before = linesIn(executable.parent_path() / "runs.txt");
    platform::startProcess({.executable = executable, .workingFolder = executable.parent_path()});
    ASSERT_TRUE(
        eventually([&] { return linesIn(executable.parent_path() / "runs.txt") > before; }));
  }

  void launch(WatchTimings timings = kQuickWatch) {
    launchGame(events, watchers, timings);
    ++launches;
  }
};

TEST_F(GameProcesses, LaunchRunsTheGameInItsFolderUntilStoppedThenTheWatcherReports) {
  installSample(installDir);
  launch();
  ASSERT_TRUE(eventually([&] { return linesIn(installDir / "runs.txt") == 1; }));
  EXPECT_EQ(readFile(installDir / "runs.txt"), installDir.string() + "\t-\n");
  EXPECT_TRUE(isGameRunning());
  // The watcher keeps polling while the game runs.
  EXPECT_FALSE(events.waitForEvents(kGameExitedEvent, 1, 400ms));

  stopGame();
  EXPECT_TRUE(eventually([] { return !isGameRunning(); }));
  ASSERT_TRUE(events.waitForEvents(kGameExitedEvent, 1));
  EXPECT_EQ(events.eventsNamed(kGameExitedEvent), (std::vector<Json::array_t>{{}}));
}

TEST_F(GameProcesses, TheHighPerformancePreferenceReachesTheGamesEnvironment) {
  installSample(installDir);
  setGpuPreference(true);
  ScopedVariable launchersOwn{"DRI_PRIME", "0"};  // replaced, not doubled, in the game's
  launch();
  ASSERT_TRUE(eventually([&] { return linesIn(installDir / "runs.txt") == 1; }));
  EXPECT_EQ(readFile(installDir / "runs.txt"), installDir.string() + "\t1\n");  // DRI_PRIME=1
  stopGame();
}

TEST_F(GameProcesses, EachLaunchStartsOneMoreInstanceAndOneMoreWatcher) {
  installSample(installDir);
  launch();
  launch();
  ASSERT_TRUE(eventually([&] { return linesIn(installDir / "runs.txt") == 2; }));
  stopGame();
  ASSERT_TRUE(events.waitForEvents(kGameExitedEvent, 2));
  // One event per watcher, and no more.
  EXPECT_FALSE(events.waitForEvents(kGameExitedEvent, 3, 500ms));
}

TEST_F(GameProcesses, AGameGoneBeforeTheFirstPollIsReportedOnce) {
  installSample(installDir, /*lifetimeMs=*/0);
  App app("1.0.4");
  app.startup(events);
  // Through the bound table, with the real pauses of a watcher.
  const CallOutcome outcome = bindApp(app).call("LaunchGame", Json::array());
  ++launches;
  ASSERT_TRUE(outcome.ok) << outcome.value;
  EXPECT_TRUE(outcome.value.is_null());
  ASSERT_TRUE(events.waitForEvents(kGameExitedEvent, 1));
  EXPECT_EQ(linesIn(installDir / "runs.txt"), 1u);
  EXPECT_FALSE(events.waitForEvents(kGameExitedEvent, 2, 300ms));
}

TEST_F(GameProcesses, LaunchWithoutTheExecutableFailsWithItsStatusAndStartsNoWatcher) {
  fs::create_directories(installDir);
  try {
    launch();
    FAIL() << "launched a missing game";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "stat " + (installDir / "Quorvalix.exe").string() + ": No such file or directory");
  }
  launches = 0;
  EXPECT_FALSE(events.waitForEvents(kGameExitedEvent, 1, 500ms));
}

TEST_F(GameProcesses, StoppingWithNoGameRunningSucceeds) {
  installSample(installDir);
  EXPECT_FALSE(isGameRunning());
  EXPECT_NO_THROW(stopGame());
}

TEST_F(GameProcesses, TheGameIsAListedNameInTheFolderOrBelowInAnyLetterCase) {
  const fs::path game = temp.path() / "O'Brien [1]" / "Game";
  // Each is started outside the launcher; only some of them are the game of `game`.
  const fs::path inFolder = installSample(game);
  const fs::path below = installSample(game / "bin", 30000, "RUBYW.EXE");
  const fs::path sibling = installSample(temp.path() / "O'Brien [1]" / "Game2");
  const fs::path unlisted = installSample(game / "tools", 30000, "editor.exe");
  const fs::path link = temp.path() / "link";
  fs::create_directory_symlink(game, link);

  startOutsideLauncher(unlisted);
  startOutsideLauncher(sibling);
  EXPECT_FALSE(platform::anyProcessRunning(gameProcessNames, game));
  for (const fs::path& executable : {inFolder, below}) {
    startOutsideLauncher(executable);
    EXPECT_TRUE(platform::anyProcessRunning(gameProcessNames, game)) << executable;
    EXPECT_TRUE(platform::anyProcessRunning(gameProcessNames, link)) << "through a link";
    EXPECT_TRUE(platform::anyProcessRunning(gameProcessNames, game.string() + "/"))
        << "with a separator";
    platform::killProcesses(gameProcessNames, game);
    EXPECT_TRUE(eventually([&] { return !platform::anyProcessRunning(gameProcessNames, game); }));
  }
  // Stopping the game spared the sibling's game and the other program.
  EXPECT_TRUE(platform::anyProcessRunning(gameProcessNames, sibling.parent_path()));
  EXPECT_TRUE(platform::anyProcessRunning(std::array<std::string_view, 1>{"editor.exe"},
                                          unlisted.parent_path()));
  platform::killProcesses(std::array<std::string_view, 1>{"editor.exe"}, unlisted.parent_path());
  // No folder: nothing is asked, nothing stopped.
  EXPECT_FALSE(platform::anyProcessRunning(gameProcessNames, ""));
  EXPECT_NO_THROW(platform::killProcesses(gameProcessNames, ""));
}

}  // namespace
}  // namespace quorvalix
