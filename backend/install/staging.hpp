#pragma once
// Updates and repairs never write over the installed game while they fetch: new and changed files
// wait in a staging folder inside the install folder (so that moving them in is a rename on one
// file system), and go in only once every one of them is there and checked. A journal lists the
// renames first, so a commit cut short by a crash is completed at the next start: the folder
// reads either the old version or the new one, never a mix.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "install/archive.hpp"

namespace quorvalix {

// In the install folder, beside the game's files; no archive puts anything there.
inline constexpr std::string_view kStagingFolder = ".quorvalix-update";

// <installDir>/.quorvalix-update: everything an unfinished update keeps.
std::filesystem::path stagingFolder(const std::filesystem::path& installDir);
// Where the staged copy of the file at `relativePath` ("/" separators) waits.
std::filesystem::path stagedFile(const std::filesystem::path& installDir,
                                 std::string_view relativePath);
// A whole archive being downloaded, kept across runs so that a download cut short goes on.
std::filesystem::path stagedArchive(const std::filesystem::path& installDir);

struct StagedUpdate {
  std::string version;                // the version marker, written last
  std::vector<ArchivedFile> files;    // the new record of installed files
  std::vector<std::string> staged;    // files waiting in the staging folder, moved in by the commit
  std::vector<std::string> folders;   // folders the archive lists, made even when empty
  std::vector<ArchivedFile> removed;  // files of the old record that the new one has not
};

// Moves the staged files in, removes `removed` (as removeInstalledFiles does), writes the record,
// the version marker and missing game options, then removes the staging folder. The journal is
// written first and removed last, so completeInterruptedCommit can finish the same work after a
// crash. Runs to its end whatever stop is requested: it is renames only. `progress` gets the
// percent of `staged` moved. Throws the system's error; the journal then stays for the next try.
// Must not overlap other work on the folder.
void commitStagedUpdate(const std::filesystem::path& installDir, const StagedUpdate& update,
                        const std::function<void(std::int64_t percent)>& progress = {});

// Finishes a commit that a crash or a kill cut short, from its journal; true when there was one.
// A staging folder without a journal (an update stopped before its commit) is left for the next
// try to reuse. A journal that cannot be read is removed with the staging folder, and the folder
// keeps what it has. Throws the system's error. Must run before any other work on the folder.
bool completeInterruptedCommit(const std::filesystem::path& installDir);

// Whether a commit's journal waits in the folder. Thread-safe; reads only.
bool hasUnfinishedCommit(const std::filesystem::path& installDir);

// Removes the staging folder and everything in it, if any. Throws the system's error.
void discardStaging(const std::filesystem::path& installDir);

}  // namespace quorvalix
