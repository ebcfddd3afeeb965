// The Windows demo game under the machine's real Wine, through App: the first launch makes the
// launcher's own prefix (once), the game's window appears, the game counts as running, a second
// launch starts one more, the stop leaves no process of the prefix, and each launch's watcher
// reports the game's end once. One prefix for the whole test: making one takes seconds.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>

#include "app/bindings.hpp"
#include "tests/eventually.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace quorvalix {
namespace {

// Live processes (not zombies, which hold nothing) whose environment names `prefix` as theirs.
int processesOfPrefix(const fs::path& prefix) {
  int count = 0;
  const std::string wanted = "WINEPREFIX=" + prefix.string();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    if (state == "Z") continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    for (std::string variable; std::getline(environ, variable, '\0');) {
      if (variable == wanted) ++count;
    }
  }
  return count;
}

class WineGame : public ::testing::Test, protected PlayerProfile {
 protected:
  ScopedVariable data{"XDG_DATA_HOME", (temp.path() / "data").string()};
  fs::path prefix = temp.path() / "data" / "QuorvalixLauncher" / "wine-prefix";
  RecordingContext ctx;
  App app{"1.0.4", {}, LauncherUpdateServices::system(), WatchTimings{300ms, 300ms}};
  OperationTable table = bindApp(app);

  void SetUp() override {
    app.startup(ctx);
    fs::create_directories(game / "Data");
    fs::copy_file(QUORVALIX_WINDOWS_GAME, game / "Quorvalix.exe");
    writeFile(game / "Data" / "release.txt", "9.9.9");
  }
  void TearDown() override {
    table.call("StopGame", Json::array());
    app.shutdown();
  }
  bool running() { return table.call("IsGameRunning", Json::array()).value == true; }
};

TEST_F(WineGame, LaunchedWatchedAndStoppedUnderWine) {
  const CallOutcome first = table.call("LaunchGame", Json::array());
  ASSERT_TRUE(first.ok) << first.value;
  EXPECT_EQ(ctx.eventsNamed(kGamePreparingEvent).size(), 1u);
  EXPECT_TRUE(fs::is_directory(prefix / "drive_c"));
  ASSERT_TRUE(eventually([&] { return running(); }, 30s));
  if (std::getenv("DISPLAY") != nullptr) {
    // The game's own window, titled with the release it read.
    EXPECT_TRUE(eventually(
        [] { return std::system("xdotool search --name '^Quorvalix 9.9.9$' >/dev/null") == 0; },
        30s));
  }

  // Later launches find the prefix ready and start one more game each.
  const CallOutcome second = table.call("LaunchGame", Json::array());
  ASSERT_TRUE(second.ok) << second.value;
  EXPECT_EQ(ctx.eventsNamed(kGamePreparingEvent).size(), 1u);
  EXPECT_FALSE(ctx.waitForEvents(kGameExitedEvent, 1, 1s));  // the server lingering is no game

  const CallOutcome stop = table.call("StopGame", Json::array());
  ASSERT_TRUE(stop.ok) << stop.value;
  EXPECT_FALSE(running());
  EXPECT_TRUE(eventually([&] { return processesOfPrefix(prefix) == 0; }, 10s))
      << processesOfPrefix(prefix) << " processes of the prefix left";
  // Once per launch, and no more.
  ASSERT_TRUE(ctx.waitForEvents(kGameExitedEvent, 2, 10s));
  EXPECT_FALSE(ctx.waitForEvents(kGameExitedEvent, 3, 1s));
}

}  // namespace
}  // namespace quorvalix
