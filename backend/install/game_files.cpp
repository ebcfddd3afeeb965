/*
 * Compares the files on disk with the install's record and, for a repair, brings damaged ones back
 * from the release archive. verifyFolder does the comparing: worker threads take files off a
 * shared counter, checkFile settles the state of each, and a mutex guards the progress count they
 * share. verifyGameFiles runs it on the installed folder. A repair runs it twice: the first pass
 * decides which entries updateFromArchive may leave alone, and the second skips those that are
 * still recorded unchanged.
 */
#include "install/game_files.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "config/config.hpp"
#include "core/text.hpp"
#include "feed/checks.hpp"
#include "feed/releases.hpp"
#include "feed/versions.hpp"
#include "game/processes.hpp"
#include "install/archive_update.hpp"
#include "install/events.hpp"
#include "install/folder_actions.hpp"
#include "install/paths.hpp"
#include "install/space_check.hpp"
#include "jobs/job_runner.hpp"
#include "jobs/worker_threads.hpp"
#include "platform/game_processes.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

void emitProgress(EventSink& events, std::string_view stage, std::int64_t percent) {
  events.emit(kVerifyProgressEvent, {VerifyProgress{std::string(stage), percent}});
}

enum class FileState { intact, missing, changed };

// Size first: a file of another size needs no reading. Big reads keep system calls few.
FileState checkFile(const fs::path& path, const ArchivedFile& expected, std::vector<char>& block,
                    const std::function<void(std::uint64_t bytes)>& read) {
  std::error_code ec;
  // Follows symbolic links, so a link is judged by the file it leads to, and a dangling one counts
  // as missing.
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return FileState::missing;
  if (!fs::is_regular_file(status)) return FileState::changed;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size != expected.size) return FileState::changed;
  std::ifstream in;
  // Has to come before open: once a file is open, a standard library may ignore the change of
  // buffer.
  in.rdbuf()->pubsetbuf(nullptr, 0);  // the block is the only buffer
  in.open(path, std::ios::binary);
  if (!in) return FileState::changed;  // there, but unreadable: repair writes it anew
  uLong crc = crc32_z(0L, Z_NULL, 0);
  std::uint64_t total = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last read usually comes up short and sets the fail bit, yet its bytes still belong in
    // the CRC, so the count is used before the loop tests the stream again.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(block.data()), got);
    total += got;
    read(got);
  }
  // The size is compared again because the file may have grown or shrunk since file_size was
  // asked.
  if (in.bad() || total != expected.size) return FileState::changed;
  return static_cast<std::uint32_t>(crc) == expected.crc ? FileState::intact : FileState::changed;
}

std::vector<std::string> damagedFiles(const GameFilesReport& report) {
  std::vector<std::string> damaged = report.missing;
  damaged.insert(damaged.end(), report.changed.begin(), report.changed.end());
  // repairGameFiles looks paths up in this list by binary search, which needs it sorted as a
  // whole; joining two sorted lists does not give that.
  std::sort(damaged.begin(), damaged.end());
  return damaged;
}

fs::path installedFolder() {
  const fs::path installDir = pathFromUtf8(resolveInstallDir());
  if (installedGameVersion().empty()) throw std::runtime_error("the game is not installed");
  return installDir;
}

}  // namespace

GameFilesReport verifyFolder(const fs::path& installDir,
                             const std::function<void(std::int64_t percent)>& progress,
                             std::stop_token stop, unsigned threads,
                             const std::function<bool(const ArchivedFile&)>& knownIntact) {
  GameFilesReport report;
  const auto files = readFilesManifest(installDir);
  if (!files) return report;
  report.hasManifest = true;
  const fs::path base = cleanPath(installDir);

  std::uint64_t totalBytes = 0;
  for (const ArchivedFile& file : *files) {
    // Files known to be intact are left out of the total, since the workers add nothing for them.
    // With files of 300 and 100 bytes and the first one known, the percent runs over 100 bytes.
    if (!(knownIntact && knownIntact(file))) totalBytes += file.size;
  }
  std::mutex reporting;
  std::uint64_t doneBytes = 0;
  // Below zero, so that a first step that rounds down to 0 percent is reported too.
  std::int64_t lastPercent = -1;
  auto advance = [&](std::uint64_t bytes) {
    // Held during the progress call as well, which keeps the calls one at a time and their
    // percents rising. At 150 of 400 bytes the percent is 37; one more byte still gives 37 and no
    // call.
    std::lock_guard lock(reporting);
    doneBytes += bytes;
    const std::int64_t percent =
        totalBytes == 0 ? 100 : static_cast<std::int64_t>(doneBytes * 100 / totalBytes);
    if (percent > lastPercent && progress) {
      lastPercent = percent;
      progress(percent);
    }
  };

  // Each worker writes only the elements whose index it drew, and the vector never changes size,
  // so no lock is needed. Files skipped as known intact keep this starting value.
  std::vector<FileState> states(files->size(), FileState::intact);
  std::atomic<std::size_t> next{0};
  runOnWorkerThreads(
      threads, files->size(),
      [&](unsigned) {
        std::vector<char> block(1 << 20);
        // fetch_add gives each index to one worker only. The callback after this one sets the
        // counter to the end, so that workers finish the file in hand and draw no other.
        for (std::size_t i; (i = next.fetch_add(1)) < files->size();) {
          throwIfStopped(stop);
          const ArchivedFile& file = (*files)[i];
          if (knownIntact && knownIntact(file)) continue;
          std::uint64_t counted = 0;
          states[i] =
              checkFile(archiveTarget(base, file.path), file, block, [&](std::uint64_t bytes) {
                counted += bytes;
                advance(bytes);
              });
          // A file cut short or never read still counts whole, so the percent reaches 100.
          if (counted < file.size) advance(file.size - counted);
        }
      },
      [&] { next = files->size(); });
  // With an empty record no worker calls advance; this reports 100 percent, and the zero total is
  // why advance avoids the division.
  if (files->empty()) advance(0);

  report.checked = static_cast<int>(files->size());
  for (std::size_t i = 0; i < files->size(); ++i) {
    if (states[i] == FileState::missing) report.missing.push_back((*files)[i].path);
    if (states[i] == FileState::changed) report.changed.push_back((*files)[i].path);
  }
  std::sort(report.missing.begin(), report.missing.end());
  std::sort(report.changed.begin(), report.changed.end());
  return report;
}

GameFilesReport verifyGameFiles(EventSink& events, std::stop_token stop) {
  return verifyFolder(
      installedFolder(),
      [&events](std::int64_t percent) { emitProgress(events, "verifying", percent); },
      std::move(stop));
}

GameFilesReport repairGameFiles(EventSink& events, std::string_view apiBase, std::string_view repo,
                                std::stop_token stop, const net::ResumePolicy& resume,
                                std::int64_t maxBytesPerSecond) {
  const fs::path installDir = installedFolder();
  const std::string version = installedGameVersion();
  // Asked before the check and the download, so that a running game stops the repair at once.
  if (platform::anyProcessRunning(gameProcessNames, installDir)) {
    throw std::runtime_error("the game is currently running, close it before repairing it");
  }
  const GameFilesReport before = verifyGameFiles(events, stop);
  const std::vector<std::string> damaged = damagedFiles(before);
  // Without a record the damaged list is empty as well, so an empty list alone does not mean that
  // nothing needs repair.
  if (before.hasManifest && damaged.empty()) return before;

  // The release of the installed version, which need not be the newest.
  const std::vector<Release> releases = fetchReleases(apiBase, repo, stop);
  const Release* release = releaseTagged(releases, version);
  // A missing release and a release without a game archive both end as null here, and share one
  // error.
  const ReleaseAsset* asset = release ? gameArchiveOf(*release) : nullptr;
  if (asset == nullptr) {
    throw std::runtime_error("no release of the installed version " + version + " to repair from");
  }

  // Made without a record, only the whole archive can tell what is right; otherwise the intact
  // files stay and only the damaged ones are fetched.
  const std::vector<ArchivedFile> record =
      before.hasManifest ? readFilesManifest(installDir).value_or(std::vector<ArchivedFile>{})
                         : std::vector<ArchivedFile>{};
  // No value means there is no record to go by; an empty list means there is one, but every file
  // in it is damaged.
  std::optional<std::vector<ArchivedFile>> intact;
  if (before.hasManifest) {
    intact.emplace();
    std::uint64_t rewritten = 0;
    for (const ArchivedFile& file : record) {
      // Splits the record in two. With a (10 bytes), b (20) and c (30) recorded and b changed,
      // rewritten becomes 20 and intact holds a and c.
      if (std::binary_search(damaged.begin(), damaged.end(), file.path))
        rewritten += file.size;
      else
        intact->push_back(file);
    }
    // What is known before asking the host anything: the damaged files are written again.
    requireDiskSpace({{installDir, rewritten}});
  }
  updateFromArchive(
      installDir, {asset->BrowserDownloadURL, asset->Digest, asset->Size},
      trimVersion(release->TagName), intact, record,
      {.progress =
           [&events](std::string_view stage, std::int64_t percent) {
             // The archive update calls this stage extracting; listeners to a repair get it as
             // repairing, and other stages under their own names.
             emitProgress(events, stage == "extracting" ? "repairing" : stage, percent);
           },
       .planned = [&events](const DownloadPlan& plan) { events.emit(kDownloadPlanEvent, {plan}); }},
      stop, resume, maxBytesPerSecond);
  // The files the check before found intact, and the repair left as they were, need no second
  // reading: only what was written, or is new in the record, is checked again.
  std::unordered_map<std::string, ArchivedFile> intactBefore;
  // Without a record this leaves the map empty, so the check below reads every file.
  for (const ArchivedFile& file : intact.value_or(std::vector<ArchivedFile>{}))
    intactBefore.emplace(file.path, file);
  return verifyFolder(
      installDir, [&events](std::int64_t percent) { emitProgress(events, "verifying", percent); },
      stop, 2,
      [&intactBefore](const ArchivedFile& file) {
        // The whole entry must match, not just the path: a file the new record lists with another
        // size or CRC is read again. The workers call this at the same time, which is fine for
        // lookups in a map nobody changes.
        const auto found = intactBefore.find(file.path);
        return found != intactBefore.end() && found->second == file;
      });
}

}  // namespace quorvalix
