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
#include "platform/temporary_file.hpp"

namespace quorvalix {

// Downloads the newest game archive of `repo` with "downloading" progress, unpacks it over the
// install folder with "extracting" progress, writes version.txt, fills in missing game options and
// reports "done", all as "install:download-progress". Refuses at once, before any byte of the
// archive is fetched, when the temporary or the install folder's file system lacks the room
// (requireRoomForArchive). The temporary archive is gone however it ends. The version marker is
// removed once the archive reads as a zip, before anything is unpacked, and written once unpacking
// ended, so an installation cut short (stopped, failed) reads as not installed rather than as the
// old version; a download that fails, or brings something that is not a zip, leaves the installed
// game as it was. A broken connection is resumed as `resume` says (tests shorten its pauses). A
// stop request ends the download or the unpacking early. `maxBytesPerSecond` paces the download
// (0: as fast as the network goes). Thread-safe, but must not overlap another install, move or
// uninstall.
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

// Progress of a stage ("downloading", "extracting") of installing an archive, in percent.
using StageProgress = std::function<void(std::string_view stage, std::int64_t percent)>;

// The download of the game archive at `url` into `archive`, resumed as `resume` says and checked
// against `digest` ("sha256:<hex>"; empty: not checked), with "downloading" progress; the file is
// closed when it returns; paced to `maxBytesPerSecond` when not 0. Thread-safe for different files.
void downloadArchive(platform::TemporaryFile& archive, const std::string& url,
                     const std::string& digest, const StageProgress& progress,
                     std::stop_token stop = {}, const net::ResumePolicy& resume = {},
                     std::int64_t maxBytesPerSecond = 0);

// downloadGame's work once the release is chosen: downloads the archive at `url` and unpacks it
// into `installDir` with "extracting" progress, then records the installed files, writes
// `version` as the version marker and fills in missing game options; the marker and the record of
// installed files go first, as for downloadGame. Refuses while the game runs from the folder.
// Thread-safe, but must not overlap another install, move or uninstall.
void installArchive(const std::filesystem::path& installDir, const std::string& url,
                    const std::string& digest, const std::string& version,
                    const StageProgress& progress, std::stop_token stop = {},
                    const net::ResumePolicy& resume = {}, std::int64_t maxBytesPerSecond = 0);

}  // namespace quorvalix
