/*
 * Tests the .gameopts file at two levels: the functions that read, write and complete it in a
 * given folder, and the bound operations that the page calls by name. The operations change the
 * file by reading all options, altering some and writing everything back, so the tests compare the
 * whole file to catch lost or added lines. Limits on line length and on characters in keys and
 * values are checked on both the reading and the setting side. The last test overlaps many changes
 * from several threads.
 */
#include "game/options.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/bindings.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// In the order the writer uses, sorted by key, so it can be compared with the file byte for byte.
constexpr const char* kDefaultsFile =
    "--auto_save=false\n--lang=fr\n--master_volume=50\n--scale=2\n";

TEST(GameOptsFile, ReadsOptionLinesAndSkipsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    GameOpts expected;
  };
  // A line is trimmed as a whole, loses two hyphens and is split at its first "="; nothing next to
  // that "=" is trimmed, so "--lang = fr" has the key "lang " with a space.
  const Case cases[] = {
      {"spaces inside the line stay", "--lang = fr\n", {{"lang ", " fr"}}},
      {"spaces around the line go", "  \t--lang=fr \t\n", {{"lang", "fr"}}},
      {"Unicode white space around the line goes",
       "\xC2\xA0--lang=fr\xE3\x80\x80\n",
       {{"lang", "fr"}}},
      {"only the first two hyphens go", "---x=1\n", {{"-x", "1"}}},
      {"a later line wins", "--a=1\n--a=2\n", {{"a", "2"}}},
      {"the value keeps its own =", "--path=a=b\n", {{"path", "a=b"}}},
      {"an empty value is a value", "--scale=\n", {{"scale", ""}}},
      {"an empty key is a key", "--=v\n", {{"", "v"}}},
      {"non-options are skipped",
       "\n   \n# note\nlang=fr\n--novalue\n-x=1\n--ok=1\n",
       {{"ok", "1"}}},
      {"CR LF reads as LF", "--a=1\r\n--b=2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"a last line without LF counts", "--a=1\n--b=2", {{"a", "1"}, {"b", "2"}}},
      {"a byte-order mark hides the first line",
       "\xEF\xBB\xBF--lang=en\n--scale=3\n",
       {{"scale", "3"}}},
      {"bytes are kept as they are", "--name=\xE9t\xE9\n", {{"name", "\xE9t\xE9"}}},
      {"an empty file has no options", "", {}},
  };
  TempFolder temp;
  for (const Case& c : cases) {
    // Replaces the text from the previous case, so one folder serves them all.
    writeFile(temp.path() / ".gameopts", c.text);
    EXPECT_EQ(readGameOpts(temp.path()), c.expected) << c.name;
  }
}

TEST(GameOptsFile, AMissingFileIsNoOptionsButOtherReadErrorsFail) {
  TempFolder temp;
  EXPECT_EQ(readGameOpts(temp.path()), GameOpts{});
  EXPECT_EQ(readGameOpts(temp.path() / "no" / "folder"), GameOpts{});
  // A folder under the file's name exists but cannot be read as a file, so it must not pass for a
  // missing one.
  fs::create_directory(temp.path() / ".gameopts");
  EXPECT_THROW(readGameOpts(temp.path()), std::system_error);
}

TEST(GameOptsFile, ALineOver64KiBFailsTheWholeRead) {
  TempFolder temp;
  // 65535 bytes of text plus the line feed make 65536, the longest line that is accepted.
  const std::string longest(64 * 1024 - 1, 'v');  // with its line end, exactly 64 KiB
  // Dropping four characters makes room for "--k=", so the line keeps its exact length.
  writeFile(temp.path() / ".gameopts", "--a=1\n--k=" + longest.substr(4) + "\n");
  EXPECT_EQ(readGameOpts(temp.path()).at("k").size(), longest.size() - 4);
  for (const std::string& tooLong :
       {"--k=" + longest.substr(3) + "\n", "--a=1\n--k=" + longest.substr(3)}) {
    // Here the text alone is 4 + 65532 = 65536 bytes, one more than the longest accepted. It fails
    // with or without a line feed, and a good line before it does not rescue the read.
    writeFile(temp.path() / ".gameopts", tooLong);
    try {
      readGameOpts(temp.path());
      FAIL() << "read a line of " << tooLong.size() << " bytes";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "read " + (temp.path() / ".gameopts").string() + ": line longer than 65536 bytes");
    }
  }
}

TEST(GameOptsFile, WritesSortedByBytesAndReadsBack) {
  TempFolder temp;
  // Old content that must be gone afterwards: writing replaces the file and does not merge with
  // it.
  writeFile(temp.path() / ".gameopts", "junk\r\n--b=2\r\n");
  // Chosen to tell byte order from alphabetical order: "B" (0x42) comes before "a" (0x61), and the
  // key starting with 0xC3 comes last.
  const GameOpts opts{{"b", "2"}, {"a", "x=y"}, {"B", ""}, {"\xC3\xA9", "1"}, {"k=v", "w"}};
  writeGameOpts(temp.path(), opts);
  EXPECT_EQ(readFile(temp.path() / ".gameopts"), "--B=\n--a=x=y\n--b=2\n--k=v=w\n--\xC3\xA9=1\n");
  // The mode is checked just where permissionBits gives one.
  if (const auto bits = permissionBits(temp.path() / ".gameopts")) {
    EXPECT_EQ(*bits, fs::perms(0644));
  }
  EXPECT_EQ(filesIn(temp.path()), std::vector<std::string>{".gameopts"});  // nothing left beside
  // A key holding "=" does not survive the round trip: its first "=" ends the key.
  GameOpts expected = opts;
  expected.erase("k=v");
  expected["k"] = "v=w";
  EXPECT_EQ(readGameOpts(temp.path()), expected);

  writeGameOpts(temp.path(), {});
  // Writing no options leaves an empty file rather than removing it.
  EXPECT_EQ(readFile(temp.path() / ".gameopts"), "");
}

TEST(GameOptsFile, DefaultsFillOnlyWhatIsMissing) {
  TempFolder temp;
  ensureGameOptsDefaults(temp.path());
  EXPECT_EQ(readFile(temp.path() / ".gameopts"), kDefaultsFile);

  // All four present, one of them empty: the file is not written again (it keeps its CR LF).
  const std::string complete = "--scale=\r\n--lang=it\r\n--master_volume=9\r\n--auto_save=true\r\n";
  writeFile(temp.path() / ".gameopts", complete);
  ensureGameOptsDefaults(temp.path());
  EXPECT_EQ(readFile(temp.path() / ".gameopts"), complete);
}

class GameOptsOperations : public ::testing::Test {
 protected:
  TempFolder temp;
  // Settings and home folder both point into temp, so the default install folder, and with it
  // optionsFile, lies there too.
  ScopedVariable appData{kAppDataVariable, (temp.path() / "config").string()};
  ScopedVariable profile{kProfileVariable, (temp.path() / "home").string()};
  fs::path optionsFile = temp.path() / "home" / "QuorvalixLauncher" / "Game" / ".gameopts";
  App app{"1.0.4"};
  OperationTable table = bindApp(app);

  CallOutcome call(const char* name, Json args = Json::array()) { return table.call(name, args); }
};

TEST_F(GameOptsOperations, GetFillsInDefaultsAndKeepsWhatIsThere) {
  // A plain read has a side effect: with no file present it writes the defaults to disk as well as
  // returning them.
  EXPECT_EQ(
      call("GetGameOpts").value,
      (Json{{"auto_save", "false"}, {"lang", "fr"}, {"master_volume", "50"}, {"scale", "2"}}));
  EXPECT_EQ(readFile(optionsFile), kDefaultsFile);

  // Holds one of the four defaults with another value; the other three are filled in, and "en" is
  // not reset to "fr".
  writeFile(optionsFile, "--lang=en\n");
  EXPECT_EQ(
      call("GetGameOpts").value,
      (Json{{"auto_save", "false"}, {"lang", "en"}, {"master_volume", "50"}, {"scale", "2"}}));
}

TEST_F(GameOptsOperations, SetAddsOrReplacesOneOptionAndNothingElse) {
  EXPECT_TRUE(call("SetGameOpt", {"scale", "3"}).ok);
  EXPECT_EQ(readFile(optionsFile), "--scale=3\n");  // no defaults on a missing file
  EXPECT_TRUE(call("SetGameOpt", {"scale", "4"}).value.is_null());
  EXPECT_EQ(readFile(optionsFile), "--scale=4\n");

  // Refused before anything is written, so the file still holds 4.
  const CallOutcome oneArgument = call("SetGameOpt", {"scale"});
  EXPECT_FALSE(oneArgument.ok);
  EXPECT_EQ(readFile(optionsFile), "--scale=4\n");
}

TEST_F(GameOptsOperations, SetRefusesWhatWouldNotReadBackAndLeavesTheFileAlone) {
  // The 4 and 5 add up to the 9 bytes of "--scale=" and the line feed, which leaves 65527 for the
  // value.
  const std::string longestValue(64 * 1024 - 4 - 5, 'v');  // "--scale=" + value + LF is 64 KiB
  struct Case {
    std::string key, value, error;
  };
  // Each would read back as something else or not at all: "a=b" would return as key "a", and a
  // line feed in a value would start a second option line. One more "v" than the longest value
  // makes a line of 65537 bytes.
  const Case refused[] = {
      {"a=b", "1", "option key holds \"=\""},
      {"=", "", "option key holds \"=\""},
      {"scale", "1\n--scale=99", "option holds a line break"},
      {"scale", "1\r", "option holds a line break"},
      {"sca\nle", "1", "option holds a line break"},
      {"\rscale", "1", "option holds a line break"},
      {"scale", longestValue + "v", "option line longer than 65536 bytes"},
      {"scale", std::string(2000000, 'v'), "option line longer than 65536 bytes"},
  };
  // Puts something in the file first, so that an unwanted change or a truncation would show.
  EXPECT_TRUE(call("SetGameOpt", {"lang", "en"}).ok);
  const std::string before = readFile(optionsFile);
  for (const Case& c : refused) {
    // Cut to 20 characters because one of the values is two million bytes long.
    SCOPED_TRACE(c.key.substr(0, 20) + " / " + c.value.substr(0, 20));
    const CallOutcome outcome = call("SetGameOpt", {c.key, c.value});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.value, Json(c.error));
    EXPECT_EQ(readFile(optionsFile), before);
  }
  // Still readable and changeable; the longest accepted line reads back whole, and so does an
  // empty key, which the file can hold.
  EXPECT_TRUE(call("SetGameOpt", {"scale", longestValue}).ok);
  EXPECT_EQ(call("GetGameOpts").value.at("scale"), longestValue);
  EXPECT_TRUE(call("SetGameOpt", {"", "v"}).ok);
  EXPECT_EQ(call("GetGameOpts").value.at(""), "v");
  EXPECT_TRUE(call("ResetGameOptsDefaults").ok);
  EXPECT_EQ(readGameOpts(optionsFile.parent_path()).at("lang"), "fr");
}

TEST_F(GameOptsOperations, ResetRestoresTheDefaultsAndKeepsOtherOptions) {
  fs::create_directories(optionsFile.parent_path());
  writeFile(optionsFile, "--lang=en\n--scale=4\n--fullscreen=true\n");
  // fullscreen has no default, so it stays, while lang and scale go back to theirs and the two
  // missing options are added.
  const Json expected{{"auto_save", "false"},
                      {"fullscreen", "true"},
                      {"lang", "fr"},
                      {"master_volume", "50"},
                      {"scale", "2"}};
  EXPECT_EQ(call("ResetGameOptsDefaults").value, expected);
  // A second call reads the file again, which shows that the reset was saved and not just
  // returned.
  EXPECT_EQ(call("GetGameOpts").value, expected);
}

TEST_F(GameOptsOperations, OverlappingChangesLoseNothingAndEndAtTheLastValue) {
  // The settings page sends a change per slider step without waiting: 20 options, each stepped
  // through 10 values in order, all at once.
  constexpr int kKeys = 20, kSteps = 10;
  std::vector<std::thread> sliders;
  std::mutex failuresLock;
  std::vector<std::string> failures;
  for (int k = 0; k < kKeys; ++k) {
    // `k` is captured by value, because the loop changes it while earlier threads are still
    // running.
    sliders.emplace_back([&, k] {
      for (int step = 1; step <= kSteps; ++step) {
        const Json args{"option" + std::to_string(k), std::to_string(step)};
        if (const CallOutcome outcome = table.call("SetGameOpt", args); !outcome.ok) {
          // Failures are collected under a lock and compared once after all threads have joined,
          // so the vector is read without one there.
          std::lock_guard lock(failuresLock);
          failures.push_back(outcome.value.dump());
        }
      }
    });
  }
  for (auto& t : sliders) t.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  GameOpts expected;
  for (int k = 0; k < kKeys; ++k) expected["option" + std::to_string(k)] = std::to_string(kSteps);
  // Each call rewrites the whole file, so two that both read before either wrote would drop a
  // change. An exact match after 200 calls requires them to run one at a time, with each thread's
  // step 10 landing last.
  EXPECT_EQ(readGameOpts(optionsFile.parent_path()), expected);
}

}  // namespace
}  // namespace quorvalix
