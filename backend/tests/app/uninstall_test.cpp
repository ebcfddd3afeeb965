// Uninstalling through App removes only what is the game's: nothing from a folder that holds no
// installation, the recorded files (and what the install writes beside them) where there is a
// record, and every entry but the saves for an installation from before records. The player's own
// files are kept and counted.
#include <gtest/gtest.h>

#include "app/bindings.hpp"
#include "install/game_files.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// Every file below `folder`, as relative paths with "/", sorted.
std::vector<std::string> filesBelow(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory())
      found.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

class AppUninstall : public ::testing::Test, protected PlayerProfile {
 protected:
  RecordingContext ctx;
  App app{"1.0.4"};
  OperationTable table = bindApp(app);

  AppUninstall() { app.startup(ctx); }

  // The game's files, the saves, the options, and files of the player's own beside and among them.
  void plant(bool marker, bool record) {
    const std::vector<std::string> files = {
        "Quorvalix.exe",   "Data/Map001.rxdata", "Data/Scripts/Main.rb",
        "Data/my-mod.txt", "Saves/readme.txt",   "Saves/slot1.sav",
        ".gameopts",       "tax-return.pdf"};
    for (const std::string& file : files) {
      fs::create_directories((game / file).parent_path());
      writeFile(game / file, "content of " + file);
    }
    if (marker) writeFile(game / "version.txt", "1.2.0\n");
    if (record) {
      // What the archive held: the saves folder's readme among it, which the saves rule keeps.
      writeFilesManifest(game, {{"Quorvalix.exe", 1, 1},
                                {"Data/Map001.rxdata", 1, 1},
                                {"Data/Scripts/Main.rb", 1, 1},
                                {"Saves/readme.txt", 1, 1}});
    }
  }
};

TEST_F(AppUninstall, RemovesOnlyWhatIsTheGames) {
  const std::vector<std::string> everything = {
      ".gameopts",     "Data/Map001.rxdata", "Data/Scripts/Main.rb", "Data/my-mod.txt",
      "Quorvalix.exe", "Saves/readme.txt",   "Saves/slot1.sav",      "tax-return.pdf"};
  const std::vector<std::string> theGameGone = {"Data/my-mod.txt", "Saves/readme.txt",
                                                "Saves/slot1.sav", "tax-return.pdf"};
  struct Case {
    const char* what;
    bool marker, record;
    bool wasInstalled;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"a folder that holds no installation", false, false, false, everything},
      {"an installation with its record", true, true, true, theGameGone},
      {"an install or move cut short, which left the record", false, true, true, theGameGone},
      {"an installation from before records",
       true,
       false,
       true,
       {"Saves/readme.txt", "Saves/slot1.sav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game);
    plant(c.marker, c.record);
    const UninstallReport report = app.uninstall();
    EXPECT_EQ(report.wasInstalled, c.wasInstalled);
    EXPECT_EQ(filesBelow(game), c.left);
    // Only the saves are kept where there was no record; all that is left is counted.
    EXPECT_EQ(report.keptFiles, c.wasInstalled ? static_cast<std::int64_t>(c.left.size()) : 0);
    // Emptied folders go; a folder holding a file of the player's stays.
    EXPECT_EQ(fs::exists(game / "Data" / "Scripts"), !c.wasInstalled);
    EXPECT_EQ(app.GetGameVersion(), "");
    // The bound call: the same, and again nothing left to remove.
    const CallOutcome again = table.call("UninstallGame", Json::array());
    EXPECT_TRUE(again.ok) << again.value;
    EXPECT_TRUE(again.value.is_null());
    EXPECT_EQ(filesBelow(game), c.left);
  }
}

TEST_F(AppUninstall, ADamagedRecordRemovesNothing) {
  plant(true, false);
  writeFile(game / std::string(kFilesManifest), R"({"files":[{"path":7}]})");
  const CallOutcome outcome = table.call("UninstallGame", Json::array());
  EXPECT_EQ(outcome.value, "the record of installed files is damaged");
  EXPECT_EQ(filesBelow(game).size(), 10u);
}

}  // namespace
}  // namespace quorvalix
