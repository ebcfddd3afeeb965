// Reading a zip's central directory from bytes, as an update does over the network: the same
// names, sizes and checksums the unpacking sees, ZIP64 records, and bytes read only where needed.
#include "install/zip_directory.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "install/archive.hpp"
#include "tests/error_of.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// Reads a whole archive held in memory, counting the bytes asked for beyond the tail.
struct InMemory {
  std::string bytes;
  std::uint64_t read = 0;

  ZipDirectory directory(std::uint64_t tailLength) {
    const std::uint64_t tail = std::min<std::uint64_t>(tailLength, bytes.size());
    return readZipDirectory(bytes.size(), std::string_view(bytes).substr(bytes.size() - tail),
                            [this](std::uint64_t offset, std::uint64_t length) {
                              read += length;
                              return bytes.substr(offset, length);
                            });
  }
};

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v & 0xffffffffu));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// One stored entry, written by hand: with the sizes and offset in a ZIP64 field and the end in
// ZIP64 records when `zip64`, and the name's bytes exactly as given (no UTF-8 flag).
std::string handMadeZip(const std::string& name, const std::string& content, bool zip64) {
  const auto crc = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
  std::string zip;
  put32(zip, 0x04034b50);
  put16(zip, 20), put16(zip, 0), put16(zip, 0), put32(zip, 0), put32(zip, crc);
  put32(zip, static_cast<std::uint32_t>(content.size()));
  put32(zip, static_cast<std::uint32_t>(content.size()));
  put16(zip, static_cast<std::uint16_t>(name.size())), put16(zip, 0);
  zip += name + content;

  const std::uint64_t directoryAt = zip.size();
  std::string extra;
  if (zip64) {
    put16(extra, 0x0001), put16(extra, 24);
    put64(extra, content.size()), put64(extra, content.size()), put64(extra, 0);
  }
  const std::uint32_t wide = zip64 ? 0xffffffffu : 0;
  put32(zip, 0x02014b50);
  put16(zip, 0x0314), put16(zip, 45), put16(zip, 0), put16(zip, 0), put32(zip, 0), put32(zip, crc);
  put32(zip, zip64 ? wide : static_cast<std::uint32_t>(content.size()));
  put32(zip, zip64 ? wide : static_cast<std::uint32_t>(content.size()));
  put16(zip, static_cast<std::uint16_t>(name.size())),
      put16(zip, static_cast<std::uint16_t>(extra.size()));
  put16(zip, 0), put16(zip, 0), put16(zip, 0), put32(zip, 0100640u << 16), put32(zip, wide);
  zip += name + extra;
  const std::uint64_t directorySize = zip.size() - directoryAt;

  if (zip64) {
    const std::uint64_t recordAt = zip.size();
    put32(zip, 0x06064b50), put64(zip, 44), put16(zip, 45), put16(zip, 45), put32(zip, 0),
        put32(zip, 0);
    put64(zip, 1), put64(zip, 1), put64(zip, directorySize), put64(zip, directoryAt);
    put32(zip, 0x07064b50), put32(zip, 0), put64(zip, recordAt), put32(zip, 1);
  }
  put32(zip, 0x06054b50), put16(zip, 0), put16(zip, 0);
  put16(zip, zip64 ? 0xffff : 1), put16(zip, zip64 ? 0xffff : 1);
  put32(zip, zip64 ? wide : static_cast<std::uint32_t>(directorySize));
  put32(zip, zip64 ? wide : static_cast<std::uint32_t>(directoryAt));
  put16(zip, 0);
  return zip;
}

// The permissions `wanted` as the file system keeps them for a file named `scratch`: all of them on
// Linux; on Windows only whether it may be written, and executable by its name (".exe").
fs::perms keptPermissions(const fs::path& scratch, fs::perms wanted) {
  fs::create_directories(scratch.parent_path());
  writeFile(scratch, "");
  fs::permissions(scratch, wanted, fs::perm_options::replace);
  const fs::perms kept = fs::status(scratch).permissions();
  fs::permissions(scratch, fs::perms::owner_write, fs::perm_options::add);
  return kept;
}

TEST(ZipDirectory, ListsWhatTheUnpackingSeesFromTheTailAlone) {
  TempFolder temp;
  const fs::path zip = temp.path() / "game.zip";
  makeZip(zip, {{"Quorvalix.exe", std::string(70000, 'x'), 0100755},
                {"Data/", ""},
                {"Data/world.pak", noise(50000, 3), std::nullopt, false},
                {"Data/caf\xc3\xa9.txt", "utf-8 name"}});
  InMemory archive{readFile(zip)};
  const ZipDirectory directory = archive.directory(64 * 1024);
  EXPECT_EQ(archive.read, 0u);  // the directory lies in the tail

  const std::vector<ArchivedFile> unpacked =
      extractZipWithProgress(zip, temp.path() / "out", [](std::int64_t) {});
  std::vector<ArchivedFile> listed;
  for (const ZipDirectoryEntry& entry : directory.entries) {
    // Every entry's offset points at its local header.
    EXPECT_TRUE(zipLocalHeaderSize(archive.bytes.substr(entry.localHeaderOffset, 30)))
        << entry.name;
    if (entry.isFolder()) {
      EXPECT_EQ(entry.name, "Data/");
      continue;
    }
    listed.push_back({entry.name, entry.size, entry.crc});
    // Entry names are UTF-8 on every system.
    const fs::path name = pathFromUtf8(entry.name);
    EXPECT_EQ(keptPermissions(temp.path() / "scratch" / name.filename(), entry.permissions()),
              fs::status(temp.path() / "out" / name).permissions())
        << entry.name;
  }
  std::sort(listed.begin(), listed.end(), [](auto& a, auto& b) { return a.path < b.path; });
  EXPECT_EQ(listed, unpacked);
}

TEST(ZipDirectory, ReadsBeforeTheTailOnlyWhatItNeeds) {
  TempFolder temp;
  const fs::path zip = temp.path() / "game.zip";
  std::vector<ZipItem> items;
  for (int i = 0; i < 400; ++i) items.push_back({"Data/file-" + std::to_string(i) + ".txt", "x"});
  makeZip(zip, items);
  InMemory archive{readFile(zip)};
  const ZipDirectory directory = archive.directory(100);
  ASSERT_EQ(directory.entries.size(), 400u);
  EXPECT_EQ(directory.entries[399].name, "Data/file-399.txt");
  EXPECT_EQ(archive.read, directory.size);  // the directory, once
}

TEST(ZipDirectory, Zip64RecordsAndOldNamesReadAsTheUnpackingReadsThem) {
  TempFolder temp;
  struct Case {
    const char* what;
    std::string name;  // as stored
    bool zip64;
    std::string expected;
  } cases[] = {
      {"zip64", "big.bin", true, "big.bin"},
      {"a code page 437 name", "caf\x82.txt", false, "caf\xc3\xa9.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMemory archive{handMadeZip(c.name, "hello", c.zip64)};
    const ZipDirectory directory = archive.directory(kZipTailBytes);
    ASSERT_EQ(directory.entries.size(), 1u);
    const ZipDirectoryEntry& entry = directory.entries[0];
    EXPECT_EQ(entry.name, c.expected);
    EXPECT_EQ(entry.size, 5u);
    EXPECT_EQ(entry.compressedSize, 5u);
    EXPECT_EQ(entry.localHeaderOffset, 0u);
    EXPECT_EQ(entry.permissions(), fs::perms(0640));
    // libzip agrees.
    writeFile(temp.path() / "hand.zip", archive.bytes);
    const auto unpacked =
        extractZipWithProgress(temp.path() / "hand.zip", temp.path() / c.what, [](std::int64_t) {});
    ASSERT_EQ(unpacked.size(), 1u);
    EXPECT_EQ(unpacked[0], (ArchivedFile{c.expected, entry.size, entry.crc}));
  }
}

TEST(ZipDirectory, WhatIsNoArchiveOrADamagedOneIsRefused) {
  InMemory page{"<html><body>Service unavailable</body></html>"};
  EXPECT_EQ(errorOf([&] { page.directory(kZipTailBytes); }), std::string(kNotAZipArchive));
  InMemory empty{""};
  EXPECT_EQ(errorOf([&] { empty.directory(kZipTailBytes); }), std::string(kNotAZipArchive));

  std::string cut = handMadeZip("a.txt", "hello", false);
  cut.erase(40, 10);  // the entry's data shorter than the directory says, offsets off
  InMemory damaged{cut};
  EXPECT_EQ(errorOf([&] { damaged.directory(kZipTailBytes); }),
            "the zip archive's directory is damaged");
}

}  // namespace
}  // namespace quorvalix
