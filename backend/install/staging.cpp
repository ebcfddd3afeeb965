/*
 * Carries out the commit of an update whose files already wait in the staging folder, and finishes
 * one that was cut short. commitStagedUpdate saves the whole StagedUpdate as a journal and then
 * applies it; completeInterruptedCommit reads the journal back and runs the same applyJournal. The
 * state they share is on disk, and the journal's presence is what marks a commit as begun.
 */
#include "install/staging.hpp"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "bridge/json.hpp"
#include "config/config.hpp"
#include "core/text.hpp"
#include "game/options.hpp"
#include "install/files_record.hpp"
#include "install/paths.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/replace_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

constexpr std::string_view kJournal = "journal.json";
constexpr std::string_view kStagedFiles = "files";

fs::path journalOf(const fs::path& installDir) { return stagingFolder(installDir) / kJournal; }

// recordOf reads these same keys back, so a key renamed here must be renamed there, and journals
// already on disk would no longer be readable.
Json recordJson(const std::vector<ArchivedFile>& files) {
  Json list = Json::array();
  for (const ArchivedFile& file : files) {
    list.push_back(Json{{"path", file.path}, {"size", file.size}, {"crc32", file.crc}});
  }
  return list;
}

std::vector<ArchivedFile> recordOf(const Json& list) {
  std::vector<ArchivedFile> files;
  for (const Json& item : list) {
    files.push_back({item.at("path").get<std::string>(), item.at("size").get<std::uint64_t>(),
                     item.at("crc32").get<std::uint32_t>()});
  }
  return files;
}

std::optional<StagedUpdate> readJournal(const fs::path& installDir) {
  std::ifstream in(journalOf(installDir), std::ios::binary);
  if (!in) return std::nullopt;
  // With exceptions off, broken text gives a discarded value instead of a throw; the first at() on
  // it then throws, and ends in the same catch as a missing key or a wrong type.
  const Json json = Json::parse(in, nullptr, false);
  try {
    StagedUpdate update{json.at("version").get<std::string>(), recordOf(json.at("files")),
                        json.at("staged").get<std::vector<std::string>>(),
                        json.at("folders").get<std::vector<std::string>>(),
                        recordOf(json.at("removed"))};
    return update;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// Where `relativePath` lands in `base`; a path that would lead outside is refused, whoever
// wrote the journal.
fs::path inside(const fs::path& base, std::string_view relativePath) {
  const fs::path target = archiveTarget(cleanPath(base), relativePath);
  // With base /g, the path ../x leads outside and comes back empty, while a/.. resolves to /g
  // itself. Both are refused, since a file can replace neither.
  if (target.empty() || target == cleanPath(base)) {
    throw std::runtime_error("invalid file path in the update's journal: " +
                             std::string(relativePath));
  }
  return target;
}

// The commit itself, after the journal: every step may run again after a crash.
void applyJournal(const fs::path& installDir, const StagedUpdate& update,
                  const std::function<void(std::int64_t percent)>& progress) {
  const fs::path files = stagingFolder(installDir) / kStagedFiles;
  for (std::size_t i = 0; i < update.staged.size(); ++i) {
    // Both ends are resolved before the move, so a bad path throws without this file being
    // touched.
    const fs::path from = inside(files, update.staged[i]);
    const fs::path to = inside(installDir, update.staged[i]);
    std::error_code ec;
    // Gone from the staging folder: moved in by the run that crashed.
    if (fs::exists(fs::symlink_status(from, ec))) {
      platform::makeFolders(to.parent_path());
      platform::moveReplacing(from, to);
    }
    // Files moved by an earlier run count too. Three staged files give 33, 66 and 100.
    if (progress) progress(static_cast<std::int64_t>((i + 1) * 100 / update.staged.size()));
  }
  for (const std::string& folder : update.folders)
    platform::makeFolders(inside(installDir, folder));
  // Old files go only after the new ones are in, and the record is replaced after that. The list
  // to remove comes from the journal, so a second run still has it once the old record is
  // overwritten.
  removeInstalledFiles(installDir, update.removed);
  writeFilesManifest(installDir, update.files);
  // Last: until it names the new version, the folder reads as the old one.
  platform::replaceFileWithText(installDir / kVersionMarker, fs::perms(0644), update.version);
  ensureGameOptsDefaults(installDir);
  // Ends the commit. A crash during the clean-up below then leaves a staging folder without a
  // journal, which is not taken for an unfinished commit.
  fs::remove(journalOf(installDir));
  discardStaging(installDir);
}

}  // namespace

fs::path stagingFolder(const fs::path& installDir) { return installDir / kStagingFolder; }

fs::path stagedFile(const fs::path& installDir, std::string_view relativePath) {
  return inside(stagingFolder(installDir) / kStagedFiles, relativePath);
}

// Lies beside the folder of staged files, not in it, so its name cannot clash with that of a game
// file.
fs::path stagedArchive(const fs::path& installDir) {
  return stagingFolder(installDir) / "archive.zip";
}

void commitStagedUpdate(const fs::path& installDir, const StagedUpdate& update,
                        const std::function<void(std::int64_t percent)>& progress) {
  const Json journal{{"version", update.version},
                     {"files", recordJson(update.files)},
                     {"staged", update.staged},
                     {"folders", update.folders},
                     {"removed", recordJson(update.removed)}};
  // The journal lives in the staging folder, which may not exist yet when an update has no files
  // to stage.
  platform::makeFolders(stagingFolder(installDir));
  // From here on the commit can be finished from disk alone; until this is written, nothing of the
  // installed game has been changed.
  platform::replaceFileWithText(journalOf(installDir), fs::perms(0644), journal.dump() + '\n');
  applyJournal(installDir, update, progress);
}

bool hasUnfinishedCommit(const fs::path& installDir) {
  std::error_code ec;
  // An error while looking counts as no journal, rather than being thrown.
  return fs::exists(journalOf(installDir), ec);
}

bool completeInterruptedCommit(const fs::path& installDir) {
  if (!hasUnfinishedCommit(installDir)) return false;
  const std::optional<StagedUpdate> update = readJournal(installDir);
  if (!update) {
    // Written whole or not at all: an unreadable one was not ours to finish.
    discardStaging(installDir);
    return false;
  }
  // Goes through the full list again: files already moved are passed over, and the later steps are
  // simply repeated. No progress is reported here.
  applyJournal(installDir, *update, {});
  return true;
}

// remove_all takes an absent folder as nothing to do, so callers need not check for one first.
void discardStaging(const fs::path& installDir) { fs::remove_all(stagingFolder(installDir)); }

}  // namespace quorvalix
