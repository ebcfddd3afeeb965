#pragma once
// The central directory of a zip archive, read from any byte source: a file on disk, or parts of
// a file on a web host. It lists every entry with where its bytes are, so that an update can tell
// which entries changed and fetch only those.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalix {

struct ZipDirectoryEntry {
  // As the unpacking names it: UTF-8, from the Unicode path field when the archive has one,
  // otherwise the stored name, read as code page 437 when it is not valid UTF-8.
  std::string name;
  std::uint16_t method = 0;  // 0 stored, 8 deflated, others unread here
  std::uint16_t flags = 0;   // bit 0: encrypted
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::uint64_t localHeaderOffset = 0;
  std::uint8_t system = 0;  // the "made by" system: 3 Unix, 0 DOS…
  std::uint32_t externalAttributes = 0;

  bool isFolder() const;
  // The permission bits the unpacking gives the file.
  std::filesystem::perms permissions() const;
};

struct ZipDirectory {
  std::vector<ZipDirectoryEntry> entries;  // in directory order
  std::uint64_t offset = 0;  // where the directory starts, after the last entry's data
  std::uint64_t size = 0;
};

// The zip reader's own words, so that a file that is no archive reads the same however it is read.
inline constexpr std::string_view kNotAZipArchive = "Not a zip archive";

// How many bytes at the end of an archive hold its end records, at most: the end record with the
// longest comment, and the ZIP64 locator and record before it.
inline constexpr std::uint64_t kZipTailBytes = 22 + 65535 + 20 + 56;

// Reads bytes [offset, offset + length) of the archive; throws when it cannot.
using ZipBytes = std::function<std::string(std::uint64_t offset, std::uint64_t length)>;

// The directory of an archive of `archiveSize` bytes whose last bytes are `tail` (any length; more
// is read through `read` when the records lie before it). ZIP64 included. Throws kNotAZipArchive
// when no end record is found, and "the zip archive's directory is damaged" when the
// records do not add up. Thread-safe.
ZipDirectory readZipDirectory(std::uint64_t archiveSize, std::string_view tail,
                              const ZipBytes& read);

// The size of an entry's local header, from its first 30 bytes; nothing when they are not one.
std::optional<std::uint64_t> zipLocalHeaderSize(std::string_view first30);

}  // namespace quorvalix
