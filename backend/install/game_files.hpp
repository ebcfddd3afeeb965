#pragma once
// The record of the files an installation put in the install folder, and checking and repairing
// the folder against it. Files the record does not list (saves, options, anything the player
// added) are never looked at.
#include <tuple>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/events.hpp"
#include "bridge/record.hpp"
#include "install/archive.hpp"
#include "install/files_record.hpp"
#include "net/download.hpp"

namespace quorvalix {

struct GameFilesReport {
  static constexpr std::string_view kContractName = "GameFilesReport";
  int checked = 0;                   // files of the record looked at
  std::vector<std::string> missing;  // relative paths with "/" separators, sorted
  std::vector<std::string> changed;  // likewise: another size or another CRC-32
  bool hasManifest = false;          // false: an installation made without a record

  static constexpr auto kFields = std::tuple{field("checked", &GameFilesReport::checked),
                                             field("missing", &GameFilesReport::missing),
                                             field("changed", &GameFilesReport::changed),
                                             field("hasManifest", &GameFilesReport::hasManifest)};
  bool operator==(const GameFilesReport&) const = default;
};

// Checks every file of the record: size first, then CRC-32, on `threads` threads; files for which
// `knownIntact` is true count as checked and intact without being read. `progress` gets
// the percent of the recorded bytes done, whenever it grows, one call at a time. A stop request
// ends the check between two files with JobStopped. Without a record: hasManifest false and
// nothing checked. Thread-safe; reads only.
GameFilesReport verifyFolder(const std::filesystem::path& installDir,
                             const std::function<void(std::int64_t percent)>& progress = {},
                             std::stop_token stop = {}, unsigned threads = 2,
                             const std::function<bool(const ArchivedFile&)>& knownIntact = {});

// verifyFolder on the install folder with "verifying" progress as "install:verify-progress".
// Throws "the game is not installed" when the folder holds no installation. Thread-safe, but an
// install, move or uninstall running at the same time makes the report meaningless.
GameFilesReport verifyGameFiles(EventSink& events, std::stop_token stop = {});

// Checks the install folder, then writes again the missing and changed files from the archive of
// the release of `repo` whose tag is the installed version (not necessarily the newest), and
// returns the check made after. Nothing is downloaded when nothing is damaged; otherwise only the
// damaged files' entries are fetched when the host allows (updateFromArchive), and they go in by
// renames once all are fetched and checked. Without a record, reinstalls that version whole, which
// writes the record. Progress as "install:verify-progress" ("verifying", "downloading",
// "repairing"), and what is fetched as "install:download-plan". Throws "the game is not installed",
// "no release of the installed version <v> to repair from", the space check's refusal (before
// anything of the game is fetched), or the download's and the archive's errors; the download is
// paced to `maxBytesPerSecond` when not 0. Thread-safe, but must not overlap another install,
// move or uninstall.
GameFilesReport repairGameFiles(EventSink& events, std::string_view apiBase, std::string_view repo,
                                std::stop_token stop = {}, const net::ResumePolicy& resume = {},
                                std::int64_t maxBytesPerSecond = 0);

}  // namespace quorvalix
