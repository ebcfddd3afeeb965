#pragma once
// Unpacking the game archive into the install folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>

namespace quorvalix {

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
// fails before it.
void extractZipWithProgress(const std::filesystem::path& archive,
                            const std::filesystem::path& installDir, const EntryProgress& progress,
                            unsigned threads = 2, std::stop_token stop = {},
                            const std::function<void()>& beforeWriting = {});

}  // namespace quorvalix
