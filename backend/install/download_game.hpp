#pragma once
// Installing the game: install, update and reinstall are one operation.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "bridge/events.hpp"
#include "net/download.hpp"
#include "install/archive_update.hpp"

namespace quorvalix {

// Brings the install folder to the newest game archive of `repo` (updateFromArchive: only the
// changed entries when a version with a record is installed and the host allows, else the whole
// archive), with "downloading" and "extracting" progress, then writes version.txt, fills in
// missing game options and reports "done", all as "install:download-progress"; what will be
// fetched goes once as "install:download-plan". Refuses before any byte of the game is fetched
// when the install folder's file system lacks the room. An installation cut short (stopped,
// failed, killed) leaves the folder as it was: the old version, or not installed; the next try
// reuses what was fetched. A broken connection is resumed as `resume` says (tests shorten its
// pauses). A stop request ends the download or the unpacking early. `maxBytesPerSecond` paces the
// download (0: as fast as the network goes). Thread-safe, but must not overlap another install,
// move or uninstall.
void downloadGame(EventSink& events, std::string_view apiBase, std::string_view repo,
                  std::stop_token stop = {}, const net::ResumePolicy& resume = {},
                  std::int64_t maxBytesPerSecond = 0);

// downloadGame for the release of `repo` tagged `tag` (with or without the leading "v"), newest or
// not: the version marker then names that version, so the update check offers the newest again.
// Throws "no game release was named" for a blank tag, "no game release <tag>" when the feed has
// none so tagged, and "the game release <tag> has no archive" when it has no ".zip" asset, before
// anything is downloaded; then refuses as downloadGame does. Thread-safe, but must not overlap
// another install, move or uninstall.
void downloadGameVersion(EventSink& events, std::string_view apiBase, std::string_view repo,
                         const std::string& tag, std::stop_token stop = {},
                         const net::ResumePolicy& resume = {}, std::int64_t maxBytesPerSecond = 0);

// downloadGame's work once the release is chosen: brings `installDir` to the archive `asset` and
// `version` (updateFromArchive), starting from its record of installed files. Refuses while the
// game runs from the folder. Thread-safe, but must not overlap another install, move or uninstall.
void installArchive(const std::filesystem::path& installDir, const ArchiveAsset& asset,
                    const std::string& version, const ArchiveUpdateReport& report,
                    std::stop_token stop = {}, const net::ResumePolicy& resume = {},
                    std::int64_t maxBytesPerSecond = 0);

}  // namespace quorvalix
