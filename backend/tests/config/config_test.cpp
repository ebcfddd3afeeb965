/*
 * Runs the configuration code on real files in temporary folders, by pointing the two environment
 * variables that name a user's folders at them. The tests follow the choice of the install folder,
 * the version read from it, the exact text that saving writes, and the speed limit, which lives in
 * a settings file of its own. Environment variables belong to the whole process, so a user object
 * has to stay alive for as long as the code under test is called.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

#include "bridge/json.hpp"
#include "config/launcher_settings.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// A user whose application-data and profile folders are fresh temporary folders.
struct FreshUser {
  // Members are built in the order written: the paths need the temporary folder, and the variables
  // need the paths. They are destroyed in reverse, so the variables go while the folder object
  // still exists. Moving a member up would read one that is not built yet.
  TempFolder temp;
  // Only a path so far: this folder and the profile are not created here, so a test can tell what
  // the code under test makes by itself.
  fs::path appData = temp.path() / "config";
  fs::path profile = temp.path() / "home";
  ScopedVariable appDataVariable{kAppDataVariable, appData.string()};
  ScopedVariable profileVariable{kProfileVariable, profile.string()};

  fs::path configFile() const { return appData / "QuorvalixLauncher" / "config.json"; }
  fs::path legacy() const { return appData / "com.quorvalix-launcher.app" / "game" / "release"; }
  fs::path defaultDir() const { return profile / "QuorvalixLauncher" / "Game"; }

  void writeConfig(const std::string& text) const {
    fs::create_directories(configFile().parent_path());
    writeFile(configFile(), text);
  }
  // An empty file is enough, since only the presence of the name counts; a case below even puts a
  // folder there.
  void installLegacy() const {
    fs::create_directories(legacy());
    writeFile(legacy() / "Quorvalix.exe", "");
  }
};

// Turns a thrown error into a text, so that one comparison covers both outcomes. The "error: "
// prefix also tells the loop below which checks to make.
std::string resolved() {
  try {
    return resolveInstallDir();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(InstallDir, ConfiguredThenLegacyThenDefault) {
  struct Case {
    const char* name;
    std::function<void(const FreshUser&)> arrange;
    // A function rather than a text, because the paths are known only once the case's own user
    // exists.
    std::function<std::string(const FreshUser&)> expected;
  };
  auto defaultDir = [](const FreshUser& u) { return u.defaultDir().string(); };
  // The separator at the end has to come back unchanged: the configured text is returned as
  // written, not as a tidied path.
  auto configured = [](const FreshUser& u) {
    return (u.temp.path() / "games" / "q").string() + "/";
  };
  // The second member shows that one the resolver does not use does no harm.
  auto configure = [configured](const FreshUser& u) {
    u.writeConfig(Json{{"installDir", configured(u)}, {"other", 1}}.dump());
  };
  const Case cases[] = {
      {"nothing at all", [](const FreshUser&) {}, defaultDir},
      {"empty installDir", [](const FreshUser& u) { u.writeConfig(R"({"installDir": ""})"); },
       defaultDir},
      {"installDir not a text", [](const FreshUser& u) { u.writeConfig(R"({"installDir": 7})"); },
       defaultDir},
      {"not an object", [](const FreshUser& u) { u.writeConfig(R"(["/somewhere"])"); }, defaultDir},
      {"configured, trailing separator kept", configure, configured},
      {"legacy with the game", [](const FreshUser& u) { u.installLegacy(); },
       [](const FreshUser& u) { return u.legacy().string(); }},
      {"legacy with the game as a folder",
       [](const FreshUser& u) { fs::create_directories(u.legacy() / "Quorvalix.exe"); },
       [](const FreshUser& u) { return u.legacy().string(); }},
      {"legacy without the game", [](const FreshUser& u) { fs::create_directories(u.legacy()); },
       defaultDir},
      {"configured wins over legacy",
       [configure](const FreshUser& u) {
         u.installLegacy();
         configure(u);
       },
       configured},
      {"configured folder cannot be made: no fall-back",
       [](const FreshUser& u) {
         // A plain file stands where a parent folder is needed, so "file/game" cannot be made. The
         // expected error names the file in the way, not the whole configured path.
         writeFile(u.temp.path() / "file", "");
         u.writeConfig(Json{{"installDir", (u.temp.path() / "file" / "game").string()}}.dump());
       },
       [](const FreshUser& u) {
         return "error: mkdir " + (u.temp.path() / "file").string() + ": " + notAFolderText();
       }},
  };
  for (const Case& c : cases) {
    FreshUser user;
    c.arrange(user);
    const std::string expected = c.expected(user);
    EXPECT_EQ(resolved(), expected) << c.name;
    if (expected.starts_with("error: ")) {
      // Falling back here would put the game somewhere the user did not choose, so the default
      // folder must not even be created.
      EXPECT_FALSE(fs::exists(user.defaultDir())) << c.name;
    } else {
      // Resolving also creates the folder: with nothing arranged, no one else has made the default
      // one.
      EXPECT_TRUE(fs::is_directory(expected)) << c.name;
      // The legacy folder is used where it lies; nothing else is made.
      EXPECT_EQ(fs::exists(user.defaultDir()), expected == user.defaultDir().string()) << c.name;
    }
    // The configuration folder is made too, in the case that arranges nothing as well as in the
    // one that ends in an error.
    EXPECT_TRUE(fs::is_directory(user.configFile().parent_path())) << c.name;
  }
}

// Text that cannot be parsed counts as no configuration, so the default folder is used. The file
// keeps its bytes, so that its owner can still repair it by hand.
TEST(InstallDir, ABadConfigurationIsLeftAsItIs) {
  FreshUser user;
  const std::string garbage = "{\"installDir\": \"/x\"  trailing, not JSON";
  user.writeConfig(garbage);
  EXPECT_EQ(loadConfig(), "");
  EXPECT_EQ(resolveInstallDir(), user.defaultDir().string());
  EXPECT_EQ(readFile(user.configFile()), garbage);
}

// The missing application-data folder makes legacyInstallDir throw, yet resolving goes on past it.
// It stops only at the default folder, which needs the profile, and so that is the variable named
// in the error.
TEST(InstallDir, WithoutUserFoldersOnlyTheProfileErrorIsReported) {
  ScopedVariable appData(kAppDataVariable, std::nullopt);
  ScopedVariable profile(kProfileVariable, std::nullopt);
  EXPECT_EQ(loadConfig(), "");
  EXPECT_THROW(legacyInstallDir(), std::runtime_error);
  EXPECT_EQ(resolved(),
            std::string("error: ") + kProfileVariable + " environment variable is not defined");
}

TEST(GameVersion, IsTheTrimmedMarkerOrEmpty) {
  struct Case {
    const char* name;
    std::optional<std::string> marker;  // nullopt: no version.txt
    std::string version;
  };
  const Case cases[] = {
      {"version with CR LF", "1.4.2\r\n", "1.4.2"},
      {"spaces and tabs", " \t1.4.2 \n", "1.4.2"},
      {"only white space", " \r\n", ""},
      {"no marker", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    FreshUser user;
    if (c.marker) {
      // The marker goes into the default folder because this user has neither a configured folder
      // nor a legacy game, so that is where resolving leads.
      fs::create_directories(user.defaultDir());
      writeFile(user.defaultDir() / "version.txt", *c.marker);
    }
    EXPECT_EQ(installedGameVersion(), c.version) << c.name;
  }

  FreshUser unreadable;
  // The name exists but cannot be read as a file; that gives an empty version, not an error.
  fs::create_directories(unreadable.defaultDir() / "version.txt");  // a folder, not a file
  EXPECT_EQ(installedGameVersion(), "");
}

// Unlike a marker that is missing or unreadable, an install folder that cannot be determined is
// reported by throwing.
TEST(GameVersion, FailsWhenTheInstallFolderCannotBeResolved) {
  ScopedVariable appData(kAppDataVariable, std::nullopt);
  ScopedVariable profile(kProfileVariable, std::nullopt);
  EXPECT_THROW(installedGameVersion(), std::runtime_error);
}

TEST(SaveConfig, WritesTheExactFormatBesideAndRenamesIt) {
  FreshUser user;
  // The old text is longer than the new one, so writing over it without cutting it would leave a
  // tail behind.
  user.writeConfig(
      R"({"installDir": "a much longer previous value that must not survive at all"})");
  // Starts from a narrower mode, so the 0644 expected below cannot have been carried over from the
  // old file.
  fs::permissions(user.configFile(), fs::perms(0600));
  const std::string folder = R"(C:\Games\<Q&A> "one"\)";
  saveConfig(folder);
  EXPECT_EQ(readFile(user.configFile()),
            "{\n  \"installDir\": \"C:\\\\Games\\\\\\u003cQ\\u0026A\\u003e \\\"one\\\"\\\\\"\n}");
  if (const auto bits = permissionBits(user.configFile())) {
    EXPECT_EQ(*bits, fs::perms(0644));
  }
  // The complete listing shows that no helper file stays beside the saved one.
  EXPECT_EQ(filesIn(user.configFile().parent_path()), std::vector<std::string>{"config.json"});
  EXPECT_EQ(loadConfig(), folder);
}

TEST(SaveConfig, FailsWithoutLeavingAnythingBehind) {
  FreshUser user;
  // A file cannot take the place of this folder, so saving fails, and the listing must still hold
  // this one name and no half-finished file.
  fs::create_directories(user.configFile());  // a folder where the file should be
  EXPECT_THROW(saveConfig("/games"), std::exception);
  EXPECT_EQ(filesIn(user.configFile().parent_path()), std::vector<std::string>{"config.json"});
}

}  // namespace
}  // namespace quorvalix

namespace quorvalix {
namespace {

// The download speed limit as the window and the command line store it: a member of
// launcher-settings.json, in bytes per second, absent for none.
struct SpeedLimitUser : FreshUser {
  fs::path settingsFile() const { return appData / "QuorvalixLauncher" / "launcher-settings.json"; }
  void writeSettings(const std::string& text) const {
    fs::create_directories(settingsFile().parent_path());
    writeFile(settingsFile(), text);
  }
  // Compares parsed values, so spacing and line breaks in the file do not matter.
  Json stored() const { return Json::parse(readFile(settingsFile())); }
};

TEST(DownloadSpeedLimit, ReadsAWholeNumberWithinTheLimitsAndAnythingElseAsNone) {
  // Both ends of the range are accepted, 10,000 and 10,000,000,000. One step outside reads as no
  // limit and is not moved to the nearest end: 9999 gives 0, not 10000.
  const SpeedLimitUser user;
  const std::pair<std::string, std::int64_t> cases[] = {
      {R"({})", 0},
      {R"({"downloadSpeedLimit": 5000000})", 5'000'000},
      {R"({"downloadSpeedLimit": 10000})", 10'000},
      {R"({"downloadSpeedLimit": 10000000000})", 10'000'000'000},
      {R"({"downloadSpeedLimit": "5M"})", 0},
      {R"({"downloadSpeedLimit": 2.5})", 0},
      {R"({"downloadSpeedLimit": -5000000})", 0},
      {R"({"downloadSpeedLimit": 9999})", 0},
      {R"({"downloadSpeedLimit": 10000000001})", 0},
      {R"([5000000])", 0},  // damaged: the defaults
  };
  for (const auto& [text, limit] : cases) {
    // The same user's file is replaced in each round, so every load has to read it afresh.
    user.writeSettings(text);
    EXPECT_EQ(loadLauncherSettings().downloadSpeedLimit(), limit) << text;
  }
}

TEST(DownloadSpeedLimit, IsStoredBesideTheOtherSettingsAndRemovedWhenOff) {
  const SpeedLimitUser user;
  user.writeSettings(R"({"compatibilityLayer": "/opt/wine/bin/wine", "later": [1]})");
  saveDownloadSpeedLimit(2'500'000);
  EXPECT_EQ(user.stored(), Json::parse(R"({"compatibilityLayer": "/opt/wine/bin/wine",
                                          "later": [1], "downloadSpeedLimit": 2500000})"));
  // Zero removes the member instead of storing a 0, as a missing member already means no limit.
  saveDownloadSpeedLimit(0);
  EXPECT_EQ(user.stored(), Json::parse(R"({"compatibilityLayer": "/opt/wine/bin/wine",
                                          "later": [1]})"));
  // The limit must not bring config.json into being, which holds the install folder.
  EXPECT_FALSE(fs::exists(user.appData / "QuorvalixLauncher" / "config.json"));
}

TEST(DownloadSpeedLimit, RefusesANegativeOrAbsurdLimitAndKeepsTheOldOne) {
  const SpeedLimitUser user;
  // A valid limit comes first, so the last check can show that the refused ones left it in place.
  saveDownloadSpeedLimit(1'000'000);
  for (const std::int64_t refused : {std::int64_t{-1}, std::int64_t{1}, std::int64_t{9'999},
                                     std::int64_t{10'000'000'001}, INT64_MIN, INT64_MAX}) {
    const auto refusal = downloadSpeedLimitRefusal(refused);
    // An ASSERT, because the next check dereferences the optional and must not run on an empty
    // one.
    ASSERT_TRUE(refusal) << refused;
    EXPECT_EQ(*refusal,
              "a download speed limit must be off (0) or from 0.01 MB/s to 10000 MB/s "
              "(10000 to 10000000000 bytes per second), not " +
                  std::to_string(refused) + " bytes per second");
    EXPECT_THROW(saveDownloadSpeedLimit(refused), std::runtime_error);
  }
  EXPECT_EQ(loadLauncherSettings().downloadSpeedLimit(), 1'000'000);
}

}  // namespace
}  // namespace quorvalix
