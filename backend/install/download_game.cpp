#include "install/download_game.hpp"

#include <algorithm>
#include <stdexcept>

#include "install/events.hpp"
#include "config/config.hpp"
#include "platform/replace_file.hpp"
#include "core/text.hpp"
#include "feed/checks.hpp"
#include "feed/versions.hpp"
#include "game/options.hpp"
#include "game/processes.hpp"
#include "install/archive.hpp"
#include "install/game_files.hpp"
#include "install/space_check.hpp"
#include "net/download.hpp"
#include "platform/folders.hpp"
#include "platform/game_processes.hpp"
#include "platform/temporary_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

void emitProgress(EventSink& events, std::string_view stage, std::int64_t percent) {
  events.emit(kDownloadProgressEvent, {DownloadProgress{std::string(stage), percent}});
}

void writeVersionMarker(const fs::path& installDir, const std::string& version) {
  platform::replaceFileWithText(installDir / kVersionMarker, fs::perms(0644), version);
}

}  // namespace

void downloadArchive(platform::TemporaryFile& archive, const std::string& url,
                     const std::string& digest, const StageProgress& progress,
                     std::stop_token stop, const net::ResumePolicy& resume,
                     std::int64_t maxBytesPerSecond) {
  net::download({
      .url = url,
      .write = [&archive](std::string_view block) { archive.write(block); },
      .progress = [&progress](std::int64_t percent) { progress("downloading", percent); },
      .restart = [&archive] { archive.truncate(); },
      .digest = digest,  // checked before anything is unpacked
      .maxBytesPerSecond = maxBytesPerSecond,
      .resume = resume,
      .stop = stop,
  });
  archive.close();
}

void installArchive(const fs::path& installDir, const std::string& url, const std::string& digest,
                    const std::string& version, const StageProgress& progress,
                    std::stop_token stop, const net::ResumePolicy& resume,
                    std::int64_t maxBytesPerSecond) {
  if (platform::anyProcessRunning(gameProcessNames, installDir)) {
    throw std::runtime_error("the game is currently running, close it before (re)installing");
  }
  // Closed and deleted when it goes out of scope, however the installation ends.
  platform::TemporaryFile archive("quorvalix-", ".zip");
  downloadArchive(archive, url, digest, progress, stop, resume, maxBytesPerSecond);

  platform::makeFolders(installDir);
  // What the installed version put there, for what the new one no longer has. A record that
  // cannot be read only leaves those files behind, as installs always did.
  std::vector<ArchivedFile> previous;
  try {
    previous = readFilesManifest(installDir).value_or(previous);
  } catch (const std::exception&) {
  }
  // The marker goes only once the archive reads as a zip: a download that brought something else
  // (an error page, an empty answer) leaves the installed game as it was. The old record of
  // installed files goes with it: it describes what is being overwritten.
  const std::vector<ArchivedFile> files = extractZipWithProgress(
      archive.path(), installDir,
      [&progress](std::int64_t percent) { progress("extracting", percent); }, 2, stop,
      [&installDir] {
        fs::remove(installDir / kVersionMarker);
        removeFilesManifest(installDir);
      });
  // Files of the old version that the new one does not have would stay as strays the game may
  // still load, and that an uninstall, going by the new record, would take for the player's.
  std::erase_if(previous, [&files](const ArchivedFile& old) {
    return std::any_of(files.begin(), files.end(),
                       [&old](const ArchivedFile& now) { return now.path == old.path; });
  });
  removeInstalledFiles(installDir, previous, stop);
  writeFilesManifest(installDir, files);
  writeVersionMarker(installDir, version);
  ensureGameOptsDefaults(installDir);
}

namespace {

// What an install and an install of a chosen version share once the archive is known.
void installGameArchive(EventSink& events, const std::string& url, const std::string& digest,
                        std::int64_t size, const std::string& version, std::stop_token stop,
                        const net::ResumePolicy& resume, std::int64_t maxBytesPerSecond) {
  const fs::path installDir = pathFromUtf8(resolveInstallDir());
  requireRoomForArchive(installDir, size, size < 0 ? 0 : static_cast<std::uint64_t>(size));
  installArchive(installDir, url, digest, version,
                 [&events](std::string_view stage, std::int64_t percent) {
                   emitProgress(events, stage, percent);
                 },
                 stop, resume, maxBytesPerSecond);
  emitProgress(events, "done", 100);
}

}  // namespace

void downloadGame(EventSink& events, std::string_view apiBase, std::string_view repo,
                  std::stop_token stop, const net::ResumePolicy& resume,
                  std::int64_t maxBytesPerSecond) {
  const GameVersionCheck check = checkGameVersion(apiBase, repo, stop);
  if (check.DownloadURL.empty()) throw std::runtime_error("no downloadable release found for the game");
  installGameArchive(events, check.DownloadURL, check.DownloadDigest, check.DownloadSize,
                     check.LatestVersion, std::move(stop), resume, maxBytesPerSecond);
}

void downloadGameVersion(EventSink& events, std::string_view apiBase, std::string_view repo,
                         const std::string& tag, std::stop_token stop,
                         const net::ResumePolicy& resume, std::int64_t maxBytesPerSecond) {
  if (trimSpace(tag).empty()) throw std::runtime_error("no game release was named");
  const std::vector<Release> releases = fetchReleases(apiBase, repo, stop);
  const Release* release = releaseTagged(releases, tag);
  if (release == nullptr) throw std::runtime_error("no game release " + tag);
  const ReleaseAsset* archive = gameArchiveOf(*release);
  if (archive == nullptr) throw std::runtime_error("the game release " + tag + " has no archive");
  installGameArchive(events, archive->BrowserDownloadURL, archive->Digest, archive->Size,
                     trimVersion(release->TagName), std::move(stop), resume, maxBytesPerSecond);
}

}  // namespace quorvalix
