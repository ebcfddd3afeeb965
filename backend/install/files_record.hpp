#pragma once
// The record of the files an installation put in the install folder: what an update replaces, a
// check reads and an uninstall removes. Files the record does not list (saves, options, anything
// the player added) are never touched through it.
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "install/archive.hpp"

namespace quorvalix {

// Beside the version marker; written when an installation completes, removed with it.
inline constexpr std::string_view kFilesManifest = "installed-files.json";

// Replaces the record of `installDir` with `files`. Throws the system's error. Thread-safe for
// different folders.
void writeFilesManifest(const std::filesystem::path& installDir,
                        const std::vector<ArchivedFile>& files);

// Removes the record, if any. Throws the system's error.
void removeFilesManifest(const std::filesystem::path& installDir);

// The record of `installDir`, or nothing when there is none. Throws "the record of installed
// files is damaged" when it cannot be read as one, and "invalid file path in the record of
// installed files: <path>" when a path would lead outside the folder. Thread-safe.
std::optional<std::vector<ArchivedFile>> readFilesManifest(const std::filesystem::path& installDir);

// Removes `files` (paths of a record) from `installDir` and then the folders they leave empty,
// deepest first; never anything under the uninstall keep-set, nor a file reached through a folder
// that a link has put outside the install folder. A file already gone is no error. A stop request
// ends it between two files with JobStopped. Throws the system's error. Thread-safe for different
// folders.
void removeInstalledFiles(const std::filesystem::path& installDir,
                          const std::vector<ArchivedFile>& files, const std::stop_token& stop = {});

}  // namespace quorvalix
