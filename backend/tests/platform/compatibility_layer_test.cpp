// Compatibility layers on Linux: telling a Windows program from one that starts by itself, the
// layers a player has (a fake home with Steam's folders, a fake search path), checking a layer the
// player names, how a game starts through each, and games under Wine found and stopped by their
// command line (a stand-in loader named wine64 whose first argument is the game's path, as Wine's).
#include "platform/compatibility_layer.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "game/processes.hpp"
#include "platform/game_processes.hpp"
#include "tests/eventually.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace quorvalix::platform {
namespace {

// Checks the path from a program file to a running game: whether the program needs a layer, which
// layer a named path or the player's system yields, and what command line that layer turns a start
// into. The first three tests build their programs and layers as files in a temporary folder, and
// detection is steered through HOME and PATH. The start test only compares values, while the last
// one runs real processes and must wait for each to appear and go before the next case begins.
TEST(CompatibilityLayer, OnlyAWindowsProgramNeedsOne) {
  TempFolder temp;
  struct Case {
    const char* what;
    std::string bytes;
    bool needs;
  };
  // The script is padded to 81 bytes, longer than the 64-byte DOS header, so it has to be turned
  // down for its content and not for its size.
  const Case cases[] = {
      {"a Windows program", windowsProgramImage(), true},
      {"MZ without a PE header (a DOS program)", windowsProgramImage(false), false},
      {"a PE offset past the end", std::string("MZ") + std::string(58, '\0') + "\xff\xff\x00\x00",
       false},
      {"a script", "#!/bin/sh\nexit 0\n" + std::string(64, ' '), false},
      {"shorter than a header", "MZ", false},
      {"the Linux demo game", readFile(QUORVALIX_SAMPLE_GAME), false},
  };
  for (const Case& c : cases) {
    // Every case is written under the same .exe name, so the name cannot decide the answer: the
    // Linux game called Quorvalix.exe still needs no layer.
    writeFile(temp.path() / "Quorvalix.exe", c.bytes);
    EXPECT_EQ(needsCompatibilityLayer(temp.path() / "Quorvalix.exe"), c.needs) << c.what;
  }
  // A file that cannot be read is an error, not a "no", which would let a missing game pass for a
  // Linux one.
  EXPECT_THROW(needsCompatibilityLayer(temp.path() / "missing.exe"), std::runtime_error);
}

TEST(CompatibilityLayer, APathThePlayerNamesIsCheckedAndNamed) {
  TempFolder temp;
  const fs::path t = temp.path();
  writeExecutable(t / "Proton 9.0" / "proton");
  writeExecutable(t / "wine-ge" / "bin" / "wine");
  writeExecutable(t / "bin" / "wine64");
  writeExecutable(t / "bin" / "umu-run");
  // An executable whose name merely begins with "wine" must be refused, so comparing only the
  // start of the name would not do.
  writeExecutable(t / "bin" / "wineserver");
  writeExecutable(t / "bin" / "firefox");
  // The name is not an accepted one either, yet the error expected is "is not executable", so that
  // check has to come before the one on the name.
  writeFile(t / "bin" / "wine-not-executable", "");
  fs::create_directories(t / "Empty");
  struct Case {
    fs::path path;
    std::optional<CompatibilityLayer> layer;
    std::string error;
  };
  // Different spellings lead to one form: a Proton is held by its folder even when its script was
  // named, and a Wine build by its bin/wine even when its folder was named.
  const Case cases[] = {
      {t / "Proton 9.0", CompatibilityLayer{LayerKind::Proton, t / "Proton 9.0", "Proton 9.0"}, ""},
      {t / "Proton 9.0" / "proton",
       CompatibilityLayer{LayerKind::Proton, t / "Proton 9.0", "Proton 9.0"}, ""},
      {t / "wine-ge", CompatibilityLayer{LayerKind::Wine, t / "wine-ge" / "bin" / "wine", "Wine"},
       ""},
      {t / "bin" / "wine64", CompatibilityLayer{LayerKind::Wine, t / "bin" / "wine64", "Wine"}, ""},
      {t / "bin" / "umu-run", CompatibilityLayer{LayerKind::Umu, t / "bin" / "umu-run", "umu-run"},
       ""},
      {t / "missing", std::nullopt,
       "the compatibility layer " + (t / "missing").string() + " does not exist"},
      {"bin/wine64", std::nullopt,
       "the compatibility layer must be given by its full path: bin/wine64"},
      {t / "bin" / "wine-not-executable", std::nullopt,
       "the compatibility layer " + (t / "bin" / "wine-not-executable").string() +
           " is not executable"},
      {t / "bin" / "wineserver", std::nullopt,
       (t / "bin" / "wineserver").string() +
           " is not a Wine executable (wine, wine64), a Proton folder or umu-run"},
      {t / "bin" / "firefox", std::nullopt,
       (t / "bin" / "firefox").string() +
           " is not a Wine executable (wine, wine64), a Proton folder or umu-run"},
      {t / "Empty", std::nullopt,
       "the folder " + (t / "Empty").string() +
           " is neither a Proton folder (no proton script in it) nor a Wine build (no bin/wine "
           "in it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      const CompatibilityLayer layer = compatibilityLayerAt(c.path);
      // ASSERT_TRUE returns from the whole test instead of throwing, so the catch below does not
      // see it and the empty optional is not dereferenced on the next line.
      ASSERT_TRUE(c.layer.has_value()) << "accepted";
      EXPECT_EQ(layer, *c.layer);
    } catch (const std::runtime_error& e) {
      // When a good path is refused, c.error is empty, so the comparison below fails as well and
      // shows the text.
      EXPECT_FALSE(c.layer.has_value()) << e.what();
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(CompatibilityLayer, DetectsWineProtonAndUmuWhereAPlayerHasThem) {
  TempFolder temp;
  const fs::path home = temp.path() / "home";
  const fs::path steam = home / ".local" / "share" / "Steam";
  // Proton 8.0 is expected before 9.0 further down. Iterating a folder promises no order, so the
  // detection has to sort.
  writeExecutable(steam / "steamapps" / "common" / "Proton 9.0" / "proton");
  writeExecutable(steam / "steamapps" / "common" / "Proton 8.0" / "proton");
  writeExecutable(steam / "steamapps" / "common" / "Some Game" / "proton");  // not a Proton
  fs::create_directories(steam / "steamapps" / "common" / "Proton Broken");  // no script
  writeExecutable(steam / "compatibilitytools.d" / "GE-Proton10" / "proton");
  // Steam's own link to its root: the same folders once.
  fs::create_directories(home / ".steam");
  // The expected paths go through .steam/steam, so of the two spellings of this root the link's is
  // the one that must be kept.
  fs::create_directory_symlink(steam, home / ".steam" / "steam");
  const fs::path flatpak = home / ".var/app/com.valvesoftware.Steam/data/Steam";
  writeExecutable(flatpak / "compatibilitytools.d" / "Proton-Flat" / "proton");
  writeExecutable(temp.path() / "bin" / "wine");
  writeExecutable(temp.path() / "bin" / "umu-run");
  const ScopedVariable homeVariable{"HOME", home.string()};
  // An empty and a relative entry are skipped: they would name the working folder.
  const ScopedVariable path{"PATH", ":bin:" + (temp.path() / "bin").string() + ":/usr/bin"};

  std::vector<std::string> found;
  for (const CompatibilityLayer& layer : detectCompatibilityLayers()) {
    found.push_back(layer.name + " " + layer.path.string());
  }
  // PATH still ends in /usr/bin, so a Wine installed on the machine must give way to the one in
  // the earlier entry and not add a second line.
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "Wine " + (temp.path() / "bin" / "wine").string(),
                "GE-Proton10 " + (home / ".steam/steam/compatibilitytools.d/GE-Proton10").string(),
                "Proton 8.0 " + (home / ".steam/steam/steamapps/common/Proton 8.0").string(),
                "Proton 9.0 " + (home / ".steam/steam/steamapps/common/Proton 9.0").string(),
                "Proton-Flat " + (flatpak / "compatibilitytools.d/Proton-Flat").string(),
                "umu-run " + (temp.path() / "bin" / "umu-run").string(),
            }));
  ASSERT_TRUE(automaticCompatibilityLayer().has_value());
  EXPECT_EQ(automaticCompatibilityLayer()->path, temp.path() / "bin" / "wine");

  // HOME still leads to the Proton folders, so the empty answer shows that a detected Proton is
  // not chosen automatically.
  const ScopedVariable noWine{"PATH", (temp.path() / "none").string()};
  EXPECT_FALSE(automaticCompatibilityLayer().has_value());
}

TEST(CompatibilityLayer, TheGameStartsThroughTheLayerWithItsDataInTheLaunchersFolder) {
  const fs::path data = "/data/QuorvalixLauncher";
  const ProcessStart game{.executable = "/games/Q/Quorvalix.exe",
                          .arguments = {"--debug"},
                          .workingFolder = "/games/Q",
                          .environment = {{"DRI_PRIME", "1"}},
                          .hideConsole = false,
                          .detachStreams = true};
  using Environment = std::vector<std::pair<std::string, std::string>>;
  // The first variable silences Wine's debug output. The second disables mscoree and mshtml, which
  // keeps Wine from offering to install Mono and Gecko.
  const Environment quiet = {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
  // The vectors are compared element by element, so order counts: the game's own variables, then
  // the layer's, then the quiet ones. For Wine that gives DRI_PRIME, WINEPREFIX, WINEDEBUG,
  // WINEDLLOVERRIDES.
  auto with = [&](Environment e) {
    e.insert(e.begin(), {"DRI_PRIME", "1"});
    e.insert(e.end(), quiet.begin(), quiet.end());
    return e;
  };
  struct Case {
    CompatibilityLayer layer;
    fs::path program;
    std::vector<std::string> arguments;
    Environment environment;
  };
  // Each kind gets a data folder of its own, so layers do not share a prefix. Proton's client path
  // is the Steam root three levels above the layer: "/s/steamapps/common/Proton 9.0" gives "/s".
  const Case cases[] = {
      {{LayerKind::Wine, "/usr/bin/wine", "Wine"},
       "/usr/bin/wine",
       {"/games/Q/Quorvalix.exe", "--debug"},
       with({{"WINEPREFIX", "/data/QuorvalixLauncher/wine-prefix"}})},
      {{LayerKind::Proton, "/s/steamapps/common/Proton 9.0", "Proton 9.0"},
       "/s/steamapps/common/Proton 9.0/proton",
       {"run", "/games/Q/Quorvalix.exe", "--debug"},
       with({{"STEAM_COMPAT_DATA_PATH", "/data/QuorvalixLauncher/proton-compatdata"},
             {"STEAM_COMPAT_CLIENT_INSTALL_PATH", "/s"}})},
      {{LayerKind::Umu, "/usr/bin/umu-run", "umu-run"},
       "/usr/bin/umu-run",
       {"/games/Q/Quorvalix.exe", "--debug"},
       with({{"WINEPREFIX", "/data/QuorvalixLauncher/umu-prefix"}, {"GAMEID", "umu-default"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer.name);
    const ProcessStart start = throughLayer(c.layer, data, game);
    EXPECT_EQ(start.executable, c.program);
    EXPECT_EQ(start.arguments, c.arguments);
    EXPECT_EQ(start.environment, c.environment);
    EXPECT_EQ(start.workingFolder, "/games/Q");  // the install folder, always
    EXPECT_TRUE(start.detachStreams);
  }
}

// A game under Wine as /proc shows it: the loader's executable, the program's path first on its
// command line, as Wine was given it or as Windows code named it.
TEST(CompatibilityLayer, AGameUnderWineIsFoundByItsCommandLineAndStopped) {
  TempFolder temp;
  const fs::path game = temp.path() / "Game";
  const fs::path loader = temp.path() / "wine-build" / "wine64";
  fs::create_directories(game);
  fs::create_directories(loader.parent_path());
  // The loader lies outside the game folder, so the path of the running executable cannot identify
  // the game and only the command line can.
  fs::copy_file(QUORVALIX_SAMPLE_GAME, loader);  // lives for lifetime-ms of its folder
  writeFile(game / "lifetime-ms", "20000");
  // Wine maps drive Z: to the root of the file system by default, so /tmp/x/Game/Quorvalix.exe
  // becomes Z:\tmp\x\Game\Quorvalix.exe.
  std::string windowsPath = "Z:" + (game / "Quorvalix.exe").string();
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  struct Case {
    std::string firstArgument;
    bool counts;
  };
  // The 13 characters cut off are "Quorvalix.exe", which leaves the folder with its trailing
  // backslash for ruby.exe. Of the refused paths, Elsewhere has the right name in the wrong folder
  // and .bak the wrong name in the right one, so both parts have to match.
  const Case cases[] = {
      {(game / "Quorvalix.exe").string(), true},
      {"Quorvalix.exe", true},  // relative to its working folder, the install folder
      {windowsPath, true},
      {windowsPath.substr(0, windowsPath.size() - 13) + "ruby.exe", true},
      {"C:\\windows\\system32\\winedevice.exe", false},
      {(temp.path() / "Elsewhere" / "Quorvalix.exe").string(), false},
      {(game / "Quorvalix.exe.bak").string(), false},
  };
  // Bash hands the two values after its -c script over as $0 and $1, here the path to show and the
  // loader. Since exec replaces the shell, the process that remains is the loader with that path
  // as its argument zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstArgument);
    // One that does not count cannot be stopped as the game: it ends by itself.
    writeFile(game / "lifetime-ms", c.counts ? "20000" : "300");
    // The shell's exec -a sets the first argument as Wine's loader does.
    startProcess({.executable = "/bin/bash",
                  .arguments = {"-c", "exec -a \"$0\" \"$1\"", c.firstArgument, loader.string()},
                  .workingFolder = game,
                  .detachStreams = true});
    if (c.counts) {
      EXPECT_TRUE(eventually([&] { return anyProcessRunning(quorvalix::gameProcessNames, game); }));
      killProcesses(quorvalix::gameProcessNames, game);
      // Waiting until the process is gone also keeps it from being taken for the next case's game.
      EXPECT_TRUE(
          eventually([&] { return !anyProcessRunning(quorvalix::gameProcessNames, game); }));
    } else {
      EXPECT_TRUE(eventually([&] { return linesIn(game / "runs.txt") > 0; }));
      EXPECT_FALSE(anyProcessRunning(quorvalix::gameProcessNames, game));
      std::this_thread::sleep_for(400ms);
    }
    std::error_code ignored;
    // A line left over from this run would satisfy the next case's wait at once.
    fs::remove(game / "runs.txt", ignored);
  }
}

}  // namespace
}  // namespace quorvalix::platform
