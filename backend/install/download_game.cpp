#include "install/download_game.hpp"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "install/events.hpp"
#include "config/config.hpp"
#include "platform/replace_file.hpp"
#include "core/text.hpp"
#include "feed/checks.hpp"
#include "game/options.hpp"
#include "game/processes.hpp"
#include "install/archive.hpp"
#include "install/game_files.hpp"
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
  platform::replaceFile(installDir / kVersionMarker, fs::perms(0644), [&version](const fs::path& staging) {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out << version;
    out.close();
    if (!out) {
      throw std::system_error(errno, std::generic_category(), "write " + utf8FromPath(staging));
    }
  });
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
  writeFilesManifest(installDir, files);
  writeVersionMarker(installDir, version);
  ensureGameOptsDefaults(installDir);
}

void downloadGame(EventSink& events, std::string_view apiBase, std::string_view repo,
                  std::stop_token stop, const net::ResumePolicy& resume,
                  std::int64_t maxBytesPerSecond) {
  const GameVersionCheck check = checkGameVersion(apiBase, repo, stop);
  if (check.DownloadURL.empty()) throw std::runtime_error("no downloadable release found for the game");
  const fs::path installDir = pathFromUtf8(resolveInstallDir());
  installArchive(installDir, check.DownloadURL, check.DownloadDigest, check.LatestVersion,
                 [&events](std::string_view stage, std::int64_t percent) {
                   emitProgress(events, stage, percent);
                 },
                 stop, resume, maxBytesPerSecond);
  emitProgress(events, "done", 100);
}

}  // namespace quorvalix
