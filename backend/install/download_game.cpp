/*
 * Chooses a release from the feed and brings the install folder to its archive. downloadGame takes
 * the newest one and downloadGameVersion looks one up by tag; both reduce it to an ArchiveAsset
 * and a version and hand these to installGameArchive, which turns the progress callbacks into
 * events. installArchive then refuses if the game runs, reads the old record and leaves the
 * fetching and writing to updateFromArchive. Errors pass up to the caller as exceptions.
 */
#include "install/download_game.hpp"

#include <stdexcept>

#include "install/events.hpp"
#include "config/config.hpp"
#include "core/text.hpp"
#include "feed/checks.hpp"
#include "feed/versions.hpp"
#include "game/processes.hpp"
#include "install/archive_update.hpp"
#include "install/files_record.hpp"
#include "platform/game_processes.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

void emitProgress(EventSink& events, std::string_view stage, std::int64_t percent) {
  events.emit(kDownloadProgressEvent, {DownloadProgress{std::string(stage), percent}});
}

// What an install and an install of a chosen version share once the archive is known.
void installGameArchive(EventSink& events, const ArchiveAsset& asset, const std::string& version,
                        std::stop_token stop, const net::ResumePolicy& resume,
                        std::int64_t maxBytesPerSecond) {
  // Both callbacks hold `events` by reference, so neither may be kept and called after this
  // function returns.
  installArchive(
      pathFromUtf8(resolveInstallDir()), asset, version,
      {.progress = [&events](std::string_view stage,
                             std::int64_t percent) { emitProgress(events, stage, percent); },
       .planned = [&events](const DownloadPlan& plan) { events.emit(kDownloadPlanEvent, {plan}); }},
      stop, resume, maxBytesPerSecond);
  // Reached only when installArchive returns normally: a refused, stopped or failed install throws
  // past it and never reports "done".
  emitProgress(events, "done", 100);
}

}  // namespace

void installArchive(const fs::path& installDir, const ArchiveAsset& asset,
                    const std::string& version, const ArchiveUpdateReport& report,
                    std::stop_token stop, const net::ResumePolicy& resume,
                    std::int64_t maxBytesPerSecond) {
  // Asked before the record is read or anything is fetched, so a refusal changes nothing in the
  // folder.
  if (platform::anyProcessRunning(gameProcessNames, installDir)) {
    throw std::runtime_error("the game is currently running, close it before (re)installing");
  }
  // What the installed version put there: what an update leaves alone when unchanged, and what it
  // removes when the new version no longer has it. A record that cannot be read only means a
  // whole download, and leaves the old files behind, as installs always did.
  std::optional<std::vector<ArchivedFile>> record;
  try {
    record = readFilesManifest(installDir);
  } catch (const std::exception&) {
  }
  // The record goes in twice: the optional keeps "no record" apart from "a record of no files",
  // while the plain list, empty in both cases, names the files that may be removed.
  updateFromArchive(installDir, asset, version, record,
                    record.value_or(std::vector<ArchivedFile>{}), report, std::move(stop), resume,
                    maxBytesPerSecond);
}

void downloadGame(EventSink& events, std::string_view apiBase, std::string_view repo,
                  std::stop_token stop, const net::ResumePolicy& resume,
                  std::int64_t maxBytesPerSecond) {
  const GameVersionCheck check = checkGameVersion(apiBase, repo, stop);
  if (check.DownloadURL.empty())
    throw std::runtime_error("no downloadable release found for the game");
  installGameArchive(events, {check.DownloadURL, check.DownloadDigest, check.DownloadSize},
                     check.LatestVersion, std::move(stop), resume, maxBytesPerSecond);
}

void downloadGameVersion(EventSink& events, std::string_view apiBase, std::string_view repo,
                         const std::string& tag, std::stop_token stop,
                         const net::ResumePolicy& resume, std::int64_t maxBytesPerSecond) {
  // Tested before the feed is asked, so a blank tag costs no request.
  if (trimSpace(tag).empty()) throw std::runtime_error("no game release was named");
  // Keep this list in scope until the install call: `release` and `archive` are plain pointers
  // looked up in it.
  const std::vector<Release> releases = fetchReleases(apiBase, repo, stop);
  const Release* release = releaseTagged(releases, tag);
  if (release == nullptr) throw std::runtime_error("no game release " + tag);
  const ReleaseAsset* archive = gameArchiveOf(*release);
  if (archive == nullptr) throw std::runtime_error("the game release " + tag + " has no archive");
  // The version comes from the release's own tag, not from `tag`, so asking for "1.2.0" or
  // "v1.2.0" gives the same marker.
  installGameArchive(events, {archive->BrowserDownloadURL, archive->Digest, archive->Size},
                     trimVersion(release->TagName), std::move(stop), resume, maxBytesPerSecond);
}

}  // namespace quorvalix
