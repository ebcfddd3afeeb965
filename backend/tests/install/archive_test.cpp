#include "install/archive.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "tests/install/zip_builder.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

class ExtractTest : public ::testing::Test {
 protected:
  TempFolder temp;
  fs::path archive = temp.path() / "quorvalix-1.zip";
  fs::path game = temp.path() / "Game";

  // The percents reported, in order.
  std::vector<std::int64_t> extract(unsigned threads = 2) {
    std::vector<std::int64_t> seen;
    extractZipWithProgress(
        archive, game, [&](std::int64_t p) { seen.push_back(p); }, threads);
    return seen;
  }
};

TEST_F(ExtractTest, UnpacksEveryEntryOverTheFolderWithProgressInArchiveOrder) {
  fs::create_directories(game);
  writeFile(game / "keep-me.txt", "not in the archive");
  writeFile(game / "Game.ini", "old settings");
  std::vector<ZipItem> items = {
      {"Game.ini", "[Game]\nTitle=Quorvalix\n"},
      {"Data/", ""},
      {"Data/Scripts/Main.rb", std::string(200000, 'r'), 0100644},  // two folders deep, no entries
      {"Audio/BGM/theme.ogg", std::string(70000, '\x7f'), std::nullopt, false},  // stored
      {"Quorvalix.exe",
       "\x7f"
       "ELF game",
       0100755},
  };
  for (int i = 0; i < 6; ++i) items.push_back({"Data/Maps/Map00" + std::to_string(i), "map"});
  makeZip(archive, items);

  for (unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    const std::vector<std::int64_t> expected = {9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 100};
    EXPECT_EQ(extract(threads), expected);
    EXPECT_EQ(readFile(game / "Game.ini"), "[Game]\nTitle=Quorvalix\n");
    EXPECT_EQ(readFile(game / "Data/Scripts/Main.rb"), std::string(200000, 'r'));
    EXPECT_EQ(readFile(game / "Audio/BGM/theme.ogg"), std::string(70000, '\x7f'));
    EXPECT_EQ(readFile(game / "Data/Maps/Map005"), "map");
    EXPECT_EQ(readFile(game / "keep-me.txt"), "not in the archive");
    // The game must stay startable: the executable bits survive.
    EXPECT_EQ(fs::status(game / "Quorvalix.exe").permissions() & fs::perms::all, fs::perms(0755));
  }
}

TEST_F(ExtractTest, AnEntryClimbingOutStopsTheRunBeforeAnythingAfterIt) {
  std::vector<ZipItem> items;
  for (int i = 0; i < 5; ++i) items.push_back({"before" + std::to_string(i) + ".txt", "x"});
  items.push_back({"../escaped.txt", "evil"});
  for (int i = 0; i < 5; ++i) items.push_back({"after" + std::to_string(i) + ".txt", "x"});
  makeZip(archive, items);

  std::vector<std::int64_t> seen;
  try {
    extractZipWithProgress(archive, game, [&](std::int64_t p) { seen.push_back(p); });
    FAIL() << "the escaping entry was accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "invalid file path in archive: ../escaped.txt");
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{9, 18, 27, 36, 45}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(fs::exists(game / ("before" + std::to_string(i) + ".txt")));
    EXPECT_FALSE(fs::exists(game / ("after" + std::to_string(i) + ".txt")));
  }
  EXPECT_FALSE(fs::exists(temp.path() / "escaped.txt"));
}

TEST_F(ExtractTest, SmallAndOddArchives) {
  makeZip(archive, {{"only.txt", "one"}});
  EXPECT_EQ(extract(), std::vector<std::int64_t>{100});

  makeZip(archive, {});
  EXPECT_EQ(extract(), std::vector<std::int64_t>{});

  // A link stored in the archive becomes a plain file holding the link's text.
  makeZip(archive, {{"link", "/etc/passwd", 0120777}, {"readonly.dat", "r", 0100444}});
  extract();
  EXPECT_FALSE(fs::is_symlink(game / "link"));
  EXPECT_EQ(readFile(game / "link"), "/etc/passwd");
  EXPECT_EQ(fs::status(game / "readonly.dat").permissions() & fs::perms::all, fs::perms(0444));
}

// The archive is read through a window of the file much smaller than a game archive: entries
// that cross its edges, stored and deflated, on both threads.
TEST_F(ExtractTest, ArchivesLargerThanOneReadComeOutByteForByte) {
  std::vector<ZipItem> items;
  std::uint64_t state = 88172645463325252u;
  auto noise = [&state](std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      c = static_cast<char>(state);
    }
    return bytes;
  };
  for (int i = 0; i < 12; ++i) {
    items.push_back({"Data/part" + std::to_string(i) + ".bin", noise(300'001 + 977 * i),
                     std::nullopt, i % 3 != 0});
  }
  makeZip(archive, items);
  ASSERT_GT(fs::file_size(archive), 3u << 20);

  EXPECT_EQ(extract().back(), 100);
  for (const ZipItem& item : items) {
    EXPECT_TRUE(readFile(game / item.name) == item.content) << item.name;
  }
}

// Names spelled differently that land on one path: the last one's content stays, as unpacking in
// archive order would leave it, however the two threads share the entries. The earlier copies are
// large so that a later small one would finish first if nothing kept the order.
TEST_F(ExtractTest, APathListedTwiceEndsWithTheLaterEntry) {
  const std::vector<ZipItem> items = {
      {"Data/same.bin", std::string(3'000'000, 'a'), std::nullopt, false},
      {"Data/./same.bin", "second"},
      {"Data/other.bin", std::string(1'000'000, 'o')},
      {"Data//same.bin", std::string(2'000'000, 'c'), std::nullopt, false},
      {"/Data/same.bin", "last"},
      {"Data/tail.bin", "t"},
  };
  makeZip(archive, items);
  for (int round = 0; round < 5; ++round) {
    fs::remove_all(game);
    EXPECT_EQ(extract().back(), 100);
    ASSERT_EQ(readFile(game / "Data/same.bin"), "last") << "round " << round;
    EXPECT_EQ(readFile(game / "Data/other.bin"), std::string(1'000'000, 'o'));
  }
}

TEST_F(ExtractTest, ReaderErrorsPassThrough) {
  const struct {
    std::optional<std::string> content;  // none: no file
    std::string error;
  } unreadable[] = {{"this is not a zip archive", "Not a zip archive"},
                    {"", "Not a zip archive"},
                    {std::nullopt, "No such file"}};
  for (const auto& c : unreadable) {
    fs::remove(archive);
    if (c.content) writeFile(archive, *c.content);
    try {
      extract();
      ADD_FAILURE() << "accepted: " << c.content.value_or("(no file)");
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.error) << c.content.value_or("(no file)");
    }
  }

  // A stored entry whose bytes were changed after the checksum was taken.
  makeZip(archive,
          {{"a.txt", "first file"}, {"b.txt", "checksummed content", std::nullopt, false}});
  std::string bytes = readFile(archive);
  bytes.replace(bytes.find("checksummed"), 11, "CHECKSUMMED");
  writeFile(archive, bytes);
  try {
    extract();
    FAIL() << "a checksum mismatch went unnoticed";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("CRC"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quorvalix
