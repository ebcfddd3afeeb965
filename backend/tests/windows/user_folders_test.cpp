// The per-user folders, the temporary file and the executable's own path, on Windows paths.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "config/config.hpp"
#include "platform/executable.hpp"
#include "platform/folders.hpp"
#include "platform/temporary_file.hpp"
#include "platform/windows/win32.hpp"
#include "tests/error_of.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

// Each row changes the environment of this one process and asks again, so an implementation that
// remembered its first answer would fail from the second row on.
TEST(UserFolders, AppDataAndUserProfileComeFromTheEnvironmentOnEveryCall) {
  using Value = std::optional<std::string>;
  // std::nullopt stands for a variable that is not set at all, which the rows keep apart from one
  // set to an empty text; both have to give the same error.
  struct Case {
    Value appData, profile;
    std::string appDataAnswer, profileAnswer;  // expected path, or the error text
  };
  const std::string noAppData = "AppData environment variable is not defined";
  const std::string noProfile = "USERPROFILE environment variable is not defined";
  // The two escaped bytes are the UTF-8 form of "ë", spelled out so that the expected text does
  // not depend on how the compiler reads this source file.
  const std::string zoe = "C:\\Users\\Zo\xC3\xAB";
  const std::string roaming = zoe + "\\AppData\\Roaming";
  const Case cases[] = {
      {roaming, zoe, roaming, zoe},
      {"D:\\Profiles\\ada\\", "\\\\server\\home\\ada", "D:\\Profiles\\ada\\",
       "\\\\server\\home\\ada"},
      {std::nullopt, "C:\\Users\\ada", noAppData, "C:\\Users\\ada"},
      {"", "C:\\Users\\ada", noAppData, "C:\\Users\\ada"},  // empty counts as undefined
      {roaming, std::nullopt, roaming, noProfile},
      {roaming, "", roaming, noProfile},
  };
  // Folds a path and an error into one text, so a row can state either outcome as a plain string
  // and both folder functions go through the same comparison.
  auto answer = [](auto folder) {
    try {
      return windows::utf8(folder());
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  for (const Case& c : cases) {
    ScopedVariable appData("AppData", c.appData);
    ScopedVariable profile("USERPROFILE", c.profile);
    // Added to a failure message, because the loop would otherwise not tell which row failed.
    const std::string shown = c.appData.value_or("(unset)") + " " + c.profile.value_or("(unset)");
    EXPECT_EQ(answer(applicationDataFolder), c.appDataAnswer) << shown;
    EXPECT_EQ(answer(userProfileFolder), c.profileAnswer) << shown;
  }
  // A value longer than the first guess of its length comes whole.
  const std::string longPath = "C:\\" + std::string(400, 'p');
  // The value has 403 characters, 3 for the drive and 400 for the name, which is also more than
  // the classic MAX_PATH of 260.
  ScopedVariable appData("AppData", longPath);
  EXPECT_EQ(answer(applicationDataFolder), longPath);
}

// The steps build on each other: with no configuration in the fresh AppData the default folder is
// used, after saveConfig the saved one is, and a saved folder that cannot be made is an error.
TEST(InstallFolder, DefaultsUnderTheProfileAndTheConfigurationLivesInAppData) {
  TempFolder temp;
  const fs::path appData = temp.path() / "AppData" / "Roaming";
  const fs::path profile = temp.path() / fs::path(u8"Zoë");
  // Both variables point into the temporary folder, so the test neither reads nor overwrites the
  // configuration of the user who runs it.
  ScopedVariable appDataVariable("AppData", windows::utf8(appData));
  ScopedVariable profileVariable("USERPROFILE", windows::utf8(profile));

  // Resolving also makes the folder: the test itself never creates the profile, so the directory
  // found by the next check comes from this call.
  EXPECT_EQ(resolveInstallDir(), windows::utf8(profile / "QuorvalixLauncher" / "Game"));
  EXPECT_TRUE(fs::is_directory(profile / "QuorvalixLauncher" / "Game"));
  EXPECT_EQ(configFilePath(), appData / "QuorvalixLauncher" / "config.json");
  EXPECT_EQ(legacyInstallDir(), appData / "com.quorvalix-launcher.app" / "game" / "release");

  // The chosen folder is written with its backslashes escaped and read back as it was.
  const fs::path chosen = temp.path() / fs::path(u8"Jeux été") / "Quorvalix\\";
  saveConfig(windows::utf8(chosen));
  // Builds the expected JSON text by doubling each backslash, so C:\a becomes C:\\a. Other bytes
  // stay as they are, which also pins that "é" is written as plain UTF-8 and not as an escape.
  std::string escaped;
  for (const char c : windows::utf8(chosen))
    escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(readFile(appData / "QuorvalixLauncher" / "config.json"),
            "{\n  \"installDir\": \"" + escaped + "\"\n}");
  EXPECT_EQ(resolveInstallDir(), windows::utf8(chosen));  // the trailing backslash stays
  EXPECT_TRUE(fs::is_directory(chosen));

  // A drive that is not there: the creation error, and no fall-back to the default folder.
  saveConfig("Q:\\Games\\Quorvalix");
  // The first step made the default folder below the profile. It is removed here so that finding
  // the profile again at the end would prove a fall-back.
  fs::remove_all(profile);
  const std::string error = errorOf([] { resolveInstallDir(); });
  // The failure may be reported for the drive's root or for the first folder below it, so either
  // prefix is accepted and the system's own message is left open.
  EXPECT_TRUE(error.starts_with("mkdir Q:\\: ") || error.starts_with("mkdir Q:\\Games: ")) << error;
  EXPECT_FALSE(fs::exists(profile));
}

TEST(MakeFolders, MakesNestedFoldersAndNamesTheFileInTheWay) {
  TempFolder temp;
  makeFolders(temp.path() / "a" / "b c" / fs::path(u8"dé"));
  makeFolders(temp.path() / "a" / "b c" / fs::path(u8"dé"));      // already there
  makeFolders(fs::path(windows::utf8(temp.path()) + "/a/e/f/"));  // either separator, trailing
  EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "b c" / fs::path(u8"dé")));
  EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "e" / "f"));

  writeFile(temp.path() / "file", "x");
  // Asked for the file itself or for a path two levels below it, the error has to name the file
  // that blocks the way and not the path that was asked for.
  for (const fs::path& folder : {temp.path() / "file", temp.path() / "file" / "sub" / "deeper"}) {
    EXPECT_EQ(errorOf([&] { makeFolders(folder); }),
              "mkdir " + windows::utf8(temp.path() / "file") + ": " + notAFolderText())
        << folder;
  }
  EXPECT_EQ(readFile(temp.path() / "file"), "x");
}

TEST(MakeFolders, ThreadsMakingTheSameFoldersAtOnceAllSucceed) {
  // Every page call resolves the install folder, and the settings page sends them in bursts.
  TempFolder temp;
  for (int round = 0; round < 20; ++round) {
    // A new path for each round: in a folder left by an earlier round there would be nothing to
    // create and so no race to lose.
    const fs::path folder = temp.path() / std::to_string(round) / "b" / "c";
    std::atomic<bool> go = false;
    // Sized before the threads start and not resized afterwards, because each thread keeps a
    // reference to its own element.
    std::vector<std::string> errors(8);
    std::vector<std::thread> threads;
    for (std::string& error : errors) {
      // The threads spin on `go` until all eight exist, which makes their calls overlap far more
      // than if each began when it was created.
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        error = errorOf([&] { makeFolders(folder); });
      });
    }
    go = true;
    // The joins come before `errors` is read; until then a thread may still be writing its
    // element.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(errors, std::vector<std::string>(8, "(no error)")) << "round " << round;
    EXPECT_TRUE(fs::is_directory(folder));
  }
}

TEST(TemporaryFolder, IsTmpElseTempWithATrailingSeparator) {
  // Two different folders, so that an answer taken from the wrong variable shows.
  TempFolder tmp, temp;
  {
    ScopedVariable tmpVariable("TMP", windows::utf8(tmp.path()));
    ScopedVariable tempVariable("TEMP", windows::utf8(temp.path()));
    // Appending an empty path adds only the trailing separator, which is part of the expected
    // answer.
    EXPECT_EQ(temporaryFolder(), tmp.path() / "");
  }
  ScopedVariable tmpVariable("TMP", std::nullopt);
  ScopedVariable tempVariable("TEMP", windows::utf8(temp.path()));
  EXPECT_EQ(temporaryFolder(), temp.path() / "");
  // Made while TMP is unset, so this also shows that the temporary file follows the same choice of
  // folder.
  TemporaryFile file("quorvalix-", ".zip");
  EXPECT_EQ(file.path().parent_path(), temp.path());
}

TEST(OwnExecutable, IsThisProgramsFullDrivePath) {
  const fs::path own = ownExecutablePath();
  EXPECT_TRUE(own.is_absolute()) << own;
  // The system may report a path in the extended form that begins with \\?\, which many programs
  // do not accept.
  EXPECT_FALSE(windows::utf8(own).starts_with("\\\\?\\")) << own;
  // The name is the one the build gives this test program; renaming that target means changing
  // this line too.
  EXPECT_EQ(own.filename(), "windows_unit_tests.exe");
  // Compared as text: the C runtime's stat, and so fs::equivalent, knows no file identities here.
  EXPECT_EQ(own, fs::absolute(QUORVALIX_UNIT_TESTS).make_preferred());
}

}  // namespace
}  // namespace quorvalix::platform
