#pragma once
// Unpacking the game archive into the install folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace quorvalix {

// One file an archive puts in the install folder, as its central directory records it: the path
// relative to the folder with "/" separators, the size and the CRC-32 of the contents.
struct ArchivedFile {
  std::string path;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;

  bool operator==(const ArchivedFile&) const = default;
};

// Called once per archive entry, in archive order, after that entry is on disk, with the percent
// of entries done, rounded down. Calls come from the unpacking threads (the caller's among them),
// one at a time.
using EntryProgress = std::function<void(std::int64_t percent)>;

// Unpacks every entry of the zip archive at `archive` into `installDir` (stored and deflated
// entries; checksums verified), overwriting files of the same path and leaving others alone.
// Independent entries are written on `threads` threads, each with its own archive handle, but
// progress is reported strictly in archive order. An entry that would land outside the folder
// fails the whole run with "invalid file path in archive: <name>" before anything after it is
// written; the entries before it are unpacked. Entries are written as plain files (a link stored
// in the archive becomes a file holding its target's text), with the permission bits the archive
// records for them. A stop request ends the run between two entries with JobStopped. Throws the
// zip reader's or the system's error. `beforeWriting`, when given, runs once the archive has been
// read as a zip and listed, before the first entry is written; an archive that cannot be read
// fails before it. Entries for which `skip` is true are not written (the folder keeps what it
// has there) but are listed. Returns the files (no folders), sorted by path, each once with the
// values of the entry that landed last on it.
std::vector<ArchivedFile> extractZipWithProgress(
    const std::filesystem::path& archive, const std::filesystem::path& installDir,
    const EntryProgress& progress, unsigned threads = 2, std::stop_token stop = {},
    const std::function<void()>& beforeWriting = {},
    const std::function<bool(const ArchivedFile&)>& skip = {});

}  // namespace quorvalix
