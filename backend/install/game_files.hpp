#pragma once
// The record of the files an installation put in the install folder, and checking and repairing
// the folder against it. Files the record does not list (saves, options, anything the player
// added) are never looked at.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/events.hpp"
#include "bridge/json.hpp"
#include "install/archive.hpp"
#include "net/download.hpp"

namespace quorvalix {

// Beside the version marker; written when an installation completes, removed with it.
inline constexpr std::string_view kFilesManifest = "installed-files.json";

struct GameFilesReport {
  static constexpr std::string_view kContractName = "GameFilesReport";  // its name in the page contract
  int checked = 0;                   // files of the record looked at
  std::vector<std::string> missing;  // relative paths with "/" separators, sorted
  std::vector<std::string> changed;  // likewise: another size or another CRC-32
  bool hasManifest = false;          // false: an installation made without a record

  static constexpr std::array<std::string_view, 4> kMembers{"checked", "missing", "changed",
                                                            "hasManifest"};
  bool operator==(const GameFilesReport&) const = default;
};

void to_json(Json& json, const GameFilesReport& report);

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

// Checks every file of the record: size first, then CRC-32, on `threads` threads. `progress` gets
// the percent of the recorded bytes done, whenever it grows, one call at a time. A stop request
// ends the check between two files with JobStopped. Without a record: hasManifest false and
// nothing checked. Thread-safe; reads only.
GameFilesReport verifyFolder(const std::filesystem::path& installDir,
                             const std::function<void(std::int64_t percent)>& progress = {},
                             std::stop_token stop = {}, unsigned threads = 2);

// verifyFolder on the install folder with "verifying" progress as "install:verify-progress".
// Throws "the game is not installed" when the folder holds no installation. Thread-safe, but an
// install, move or uninstall running at the same time makes the report meaningless.
GameFilesReport verifyGameFiles(EventSink& events, std::stop_token stop = {});

// Checks the install folder, then writes again the missing and changed files from the archive of
// the release of `repo` whose tag is the installed version (not necessarily the newest), and
// returns the check made after. Nothing is downloaded when nothing is damaged. Without a record,
// reinstalls that version whole, which writes the record. Progress as "install:verify-progress"
// ("verifying", "downloading", "repairing"). Throws "the game is not installed", "no release of the
// installed version <v> to repair from", requireRoomForArchive's refusal for the archive and the
// damaged files' recorded sizes (before the archive is fetched), or the download's and the
// archive's errors; the temporary archive is gone however it ends; the download is paced to
// `maxBytesPerSecond` when not 0. Thread-safe, but must not overlap another install, move or
// uninstall.
GameFilesReport repairGameFiles(EventSink& events, std::string_view apiBase, std::string_view repo,
                                std::stop_token stop = {}, const net::ResumePolicy& resume = {},
                                std::int64_t maxBytesPerSecond = 0);

}  // namespace quorvalix
