#include "install/download_game.hpp"

#include <algorithm>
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
  platform::replaceFileWithText(installDir / kVersionMarker, fs::perms(0644), version);
}

}  // namespace

void downloadArchive(platform::TemporaryFile& archive, const std::string& url,
                     const std::string& digest, const StageProgress& progress,
                     std::stop_token stop, const net::ResumePolicy& resume) {
  net::download({
      .url = url,
      .write = [&archive](std::string_view block) { archive.write(block); },
      .progress = [&progress](std::int64_t percent) { progress("downloading", percent); },
      .restart = [&archive] { archive.truncate(); },
      .digest = digest,  // checked before anything is unpacked
      .resume = resume,
      .stop = stop,
  });
  archive.close();
}

void installArchive(const fs::path& installDir, const std::string& url, const std::string& digest,
                    const std::string& version, const StageProgress& progress,
                    std::stop_token stop, const net::ResumePolicy& resume) {
  if (platform::anyProcessRunning(gameProcessNames, installDir)) {
    throw std::runtime_error("the game is currently running, close it before (re)installing");
  }
  // Closed and deleted when it goes out of scope, however the installation ends.
  platform::TemporaryFile archive("quorvalix-", ".zip");
  downloadArchive(archive, url, digest, progress, stop, resume);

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

void downloadGame(EventSink& events, std::string_view apiBase, std::string_view repo,
                  std::stop_token stop, const net::ResumePolicy& resume) {
  const GameVersionCheck check = checkGameVersion(apiBase, repo, stop);
  if (check.DownloadURL.empty()) throw std::runtime_error("no downloadable release found for the game");
  const fs::path installDir = pathFromUtf8(resolveInstallDir());
  installArchive(installDir, check.DownloadURL, check.DownloadDigest, check.LatestVersion,
                 [&events](std::string_view stage, std::int64_t percent) {
                   emitProgress(events, stage, percent);
                 },
                 stop, resume);
  emitProgress(events, "done", 100);
}

}  // namespace quorvalix
