#pragma once
// Bringing the install folder to the contents of a release archive: an install, an update and a
// repair are this one piece of work with different starting points. When a version with a record
// is installed and the host serves parts of files, only the entries that differ are fetched (their
// byte spans, found in the archive's central directory); otherwise the whole archive is downloaded
// and checked against the feed's digest. Either way the new files are staged and committed by
// renames (install/staging.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "install/archive.hpp"
#include "install/events.hpp"
#include "net/download.hpp"

namespace quorvalix {

// Two wanted spans closer than this are fetched as one: a request costs a round trip, which at the
// speeds players have is worth more bytes than this. The bytes passed over that way stay under 4 %
// of the wanted ones, so a delta never costs much more than the changed entries themselves.
inline constexpr std::uint64_t kSpanMergeGap = 16 * 1024;
// Past this share of the archive a whole download is the cheaper one: it needs no directory, no
// request per span, and one sequential write.
inline constexpr double kDeltaShareLimit = 0.8;

struct ArchiveAsset {
  std::string url;     // the archive's own address
  std::string digest;  // "sha256:<hex>", empty when the feed gives none
  std::int64_t size = -1;
};

struct ArchiveUpdateReport {
  // Stages: "downloading" (percent of the bytes to fetch) and "extracting" (percent of the files
  // written, or moved in). Progress of one stage never goes down.
  std::function<void(std::string_view stage, std::int64_t percent)> progress;
  // Once, when it is known what will be fetched.
  std::function<void(const DownloadPlan& plan)> planned;
};

// Makes `installDir` hold the archive's files and `version` as its marker. `installed` is what the
// folder holds now as a record says it (nothing: no record, everything is written); entries it
// holds unchanged (same path, size and CRC-32) are not touched. `previous` is the record being
// replaced: its files that the archive has not are removed; files no record lists are never
// touched. Stops (JobStopped, kTransferStopped) and failures before the commit leave the folder
// as it was, and what was fetched and checked waits in the staging folder for the next try.
// Throws the download's errors, "invalid file path in archive: <name>", "the archive's file
// <path> does not match its directory" after a second failed fetch of that file, requireDiskSpace's
// refusal, or the system's error. Must not overlap other work on the folder.
void updateFromArchive(const std::filesystem::path& installDir, const ArchiveAsset& asset,
                       const std::string& version,
                       const std::optional<std::vector<ArchivedFile>>& installed,
                       const std::vector<ArchivedFile>& previous, const ArchiveUpdateReport& report,
                       std::stop_token stop = {}, const net::ResumePolicy& resume = {},
                       std::int64_t maxBytesPerSecond = 0);

}  // namespace quorvalix
