// The staged commit of an update, on Linux and under wine: files go in by renames listed in a
// journal first, the version marker last, and a commit cut short is finished from the journal.
#include "install/staging.hpp"

#include <gtest/gtest.h>

#include "tests/error_of.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

class StagedCommit : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path game = temp.path() / "Game";

  // Version 1 installed, and version 2's changed and new files staged.
  void SetUp() override {
    for (const fs::path& folder :
         {game / "Data", game / "Saves", stagingFolder(game) / "files" / "Data"}) {
      fs::create_directories(folder);
    }
    writeFile(game / "Quorvalix.exe", "one");
    writeFile(game / "Data" / "same.pak", "unchanged");
    writeFile(game / "Data" / "old.map", "only in one");
    writeFile(game / "Saves" / "slot1.sav", "the player's");
    writeFile(game / "version.txt", "1.0.0");
    writeFile(stagedFile(game, "Quorvalix.exe"), "two");
    writeFile(stagedFile(game, "Data/new.map"), "only in two");
  }

  StagedUpdate versionTwo() const {
    return {"2.0.0",
            {{"Data/new.map", 11, 1}, {"Data/same.pak", 9, 2}, {"Quorvalix.exe", 3, 3}},
            {"Quorvalix.exe", "Data/new.map"},
            {"Data", "Music"},
            {{"Data/old.map", 11, 4}}};
  }

  void expectVersionTwo() const {
    EXPECT_EQ(readFile(game / "version.txt"), "2.0.0");
    EXPECT_EQ(readFile(game / "Quorvalix.exe"), "two");
    EXPECT_EQ(readFile(game / "Data" / "new.map"), "only in two");
    EXPECT_EQ(readFile(game / "Data" / "same.pak"), "unchanged");
    EXPECT_FALSE(fs::exists(game / "Data" / "old.map"));
    EXPECT_TRUE(fs::is_directory(game / "Music"));
    EXPECT_EQ(readFile(game / "Saves" / "slot1.sav"), "the player's");
    EXPECT_NE(readFile(game / "installed-files.json").find("Data/new.map"), std::string::npos);
    EXPECT_FALSE(fs::exists(stagingFolder(game)));
  }
};

TEST_F(StagedCommit, MovesTheStagedFilesInAndWritesTheVersionLast) {
  std::vector<std::int64_t> seen;
  commitStagedUpdate(game, versionTwo(), [&](std::int64_t percent) { seen.push_back(percent); });
  expectVersionTwo();
  EXPECT_EQ(seen, (std::vector<std::int64_t>{50, 100}));
  EXPECT_FALSE(completeInterruptedCommit(game));  // nothing left to finish
}

TEST_F(StagedCommit, ACommitCutShortIsFinishedFromItsJournal) {
  // The marker cannot be written: the commit stops after its renames, as a crash there would.
  fs::create_directories(game / "version.txt.blocked");
  fs::remove(game / "version.txt");
  fs::rename(game / "version.txt.blocked", game / "version.txt");
  EXPECT_NE(errorOf([&] { commitStagedUpdate(game, versionTwo()); }), "(no error)");
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), "two");  // moved in already
  EXPECT_TRUE(fs::exists(stagingFolder(game) / "journal.json"));

  fs::remove(game / "version.txt");
  EXPECT_TRUE(completeInterruptedCommit(game));
  expectVersionTwo();
}

TEST_F(StagedCommit, WithoutAJournalTheStagedFilesWaitAndTheFolderIsUntouched) {
  EXPECT_FALSE(completeInterruptedCommit(game));
  EXPECT_EQ(readFile(stagedFile(game, "Quorvalix.exe")), "two");
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), "one");
  EXPECT_EQ(readFile(game / "version.txt"), "1.0.0");

  // One that cannot be read was not written by a commit: the staging folder goes, nothing else.
  writeFile(stagingFolder(game) / "journal.json", "{\"version\":");
  EXPECT_FALSE(completeInterruptedCommit(game));
  EXPECT_FALSE(fs::exists(stagingFolder(game)));
  EXPECT_EQ(readFile(game / "Quorvalix.exe"), "one");
  EXPECT_EQ(readFile(game / "version.txt"), "1.0.0");
}

TEST_F(StagedCommit, AJournalNamingAPathOutsideTheFolderIsRefused) {
  StagedUpdate update = versionTwo();
  update.staged = {"../outside.txt"};
  EXPECT_EQ(errorOf([&] { commitStagedUpdate(game, update); }),
            "invalid file path in the update's journal: ../outside.txt");
  EXPECT_FALSE(fs::exists(temp.path() / "outside.txt"));
  EXPECT_EQ(readFile(game / "version.txt"), "1.0.0");
}

}  // namespace
}  // namespace quorvalix
