// The compatibility layer through App: the choice kept in the launcher's settings file (other
// members and config.json untouched, a bad choice refused), a Windows game started through the
// chosen layer (a Proton stand-in that records how it was started), the first launch preparing
// the layer's data once, and the texts of a launch that no layer can start.
#include <gtest/gtest.h>

#include "app/bindings.hpp"
#include "config/launcher_settings.hpp"
#include "game/compatibility.hpp"
#include "tests/eventually.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace quorvalix {
namespace {

class AppCompatibilityLayer : public ::testing::Test, protected PlayerProfile {
 protected:
  ScopedVariable data{"XDG_DATA_HOME", (temp.path() / "data").string()};
  // Only what the test puts there: no Wine of the machine's.
  ScopedVariable path{"PATH", (temp.path() / "bin").string() + ":/usr/bin/nonexistent"};
  fs::path proton = temp.path() / "Steam" / "steamapps" / "common" / "Proton 9.0";
  fs::path record = temp.path() / "proton-started.txt";
  RecordingContext ctx;
  App app{"1.0.4", {}, LauncherUpdateServices::system(), WatchTimings{100ms, 100ms}};
  OperationTable table = bindApp(app);

  void SetUp() override {
    app.startup(ctx);
    // The game: a Windows program's header is all the launcher looks at.
    fs::create_directories(game);
    writeFile(game / "Quorvalix.exe", windowsProgramImage());
    writeExecutable(proton / "proton",
                    "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo \"PWD=$PWD\";"
                    " echo \"DATA=$STEAM_COMPAT_DATA_PATH\";"
                    " echo \"CLIENT=$STEAM_COMPAT_CLIENT_INSTALL_PATH\";"
                    " echo \"WINEDEBUG=$WINEDEBUG\"; } >> '" +
                        record.string() + "'\n");
  }

  CallOutcome call(std::string_view name, Json args = Json::array()) {
    return table.call(name, args);
  }
};

TEST_F(AppCompatibilityLayer, TheChoiceIsKeptInTheLaunchersOwnSettingsFile) {
  writeExecutable(temp.path() / "bin" / "wine", "#!/bin/sh\n");
  const fs::path settings = launcherSettingsPath();
  writeFile(settings, R"({"somethingLater": 5})");
  const std::string configBefore = readFile(configFilePath());

  Json layers = call("GetCompatibilityLayers").value;
  EXPECT_EQ(layers.at("needed"), true);
  EXPECT_EQ(layers.at("choice"), "");
  EXPECT_EQ(layers.at("automatic"), (temp.path() / "bin" / "wine").string());

  layers = call("SetCompatibilityLayer", Json::array({proton.string()})).value;
  EXPECT_EQ(layers.at("choice"), proton.string());
  EXPECT_EQ(Json::parse(readFile(settings)),
            (Json{{"somethingLater", 5}, {"compatibilityLayer", proton.string()}}));

  // A path that is no layer is refused and the choice stays.
  const CallOutcome refused = call("SetCompatibilityLayer", Json::array({game.string()}));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "the folder " + game.string() +
                               " is neither a Proton folder (no proton script in it) nor a Wine "
                               "build (no bin/wine in it)");
  EXPECT_EQ(call("GetCompatibilityLayers").value.at("choice"), proton.string());

  layers = call("SetCompatibilityLayer", Json::array({"auto"})).value;
  EXPECT_EQ(layers.at("choice"), "");
  EXPECT_EQ(Json::parse(readFile(settings)), (Json{{"somethingLater", 5}}));
  EXPECT_EQ(readFile(configFilePath()), configBefore);

  // A damaged file reads as the defaults and says so; the next choice replaces it.
  writeFile(settings, "{not json");
  layers = call("GetCompatibilityLayers").value;
  EXPECT_EQ(layers.at("choice"), "");
  EXPECT_EQ(layers.at("problem"), settings.string() + " is damaged: the defaults are used");
  EXPECT_TRUE(call("SetCompatibilityLayer", Json::array({proton.string()})).ok);
  EXPECT_EQ(Json::parse(readFile(settings)), (Json{{"compatibilityLayer", proton.string()}}));
}

TEST_F(AppCompatibilityLayer, AWindowsGameStartsThroughTheChosenLayerAndTheFirstLaunchPrepares) {
  ASSERT_TRUE(call("SetCompatibilityLayer", Json::array({proton.string()})).ok);
  for (int launch = 1; launch <= 2; ++launch) {
    const CallOutcome outcome = call("LaunchGame");
    ASSERT_TRUE(outcome.ok) << outcome.value;
    ASSERT_TRUE(eventually([&] { return linesIn(record) == 6u * launch; }));
    ASSERT_TRUE(ctx.waitForEvents(kGameExitedEvent, launch));
  }
  const std::string compatData =
      (temp.path() / "data" / "QuorvalixLauncher" / "proton-compatdata").string();
  const std::string once = "run\n" + (game / "Quorvalix.exe").string() + "\nPWD=" + game.string() +
                           "\nDATA=" + compatData + "\nCLIENT=" + (temp.path() / "Steam").string() +
                           "\nWINEDEBUG=-all\n";
  EXPECT_EQ(readFile(record), once + once);
  // Prepared once: the first launch only.
  EXPECT_EQ(ctx.eventsNamed(kGamePreparingEvent).size(), 1u);
  EXPECT_TRUE(fs::is_directory(compatData));
}

TEST_F(AppCompatibilityLayer, ALaunchNoLayerCanStartFailsWithWhatToDo) {
  // Automatic, without Wine on the search path.
  EXPECT_EQ(
      call("LaunchGame").value,
      "the game is a Windows program and no Wine was found to start it: install Wine (on "
      "Debian or Ubuntu: sudo apt install wine), or choose a compatibility layer in Settings");
  // A chosen layer that has gone since.
  ASSERT_TRUE(call("SetCompatibilityLayer", Json::array({proton.string()})).ok);
  fs::remove_all(proton);
  EXPECT_EQ(call("LaunchGame").value, "the compatibility layer " + proton.string() +
                                          " does not exist: choose another compatibility layer "
                                          "in Settings");
  // Nothing was started, so nothing is watched, and nothing was prepared.
  EXPECT_FALSE(ctx.waitForEvents(kGameExitedEvent, 1, 400ms));
  EXPECT_TRUE(ctx.eventsNamed(kGamePreparingEvent).empty());
}

}  // namespace
}  // namespace quorvalix
