#include "install/folder_actions.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "install/events.hpp"
#include "install/game_files.hpp"
#include "game/options.hpp"
#include "config/config.hpp"
#include "platform/replace_file.hpp"
#include "core/text.hpp"
#include "game/processes.hpp"
#include "install/paths.hpp"
#include "install/staging.hpp"
#include "install/space_check.hpp"
#include "jobs/job_runner.hpp"
#include "platform/file_manager.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/game_processes.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

bool gameRunsFrom(const fs::path& folder) {
  return platform::anyProcessRunning(gameProcessNames, folder);
}

// The path with every existing part's links resolved, for comparing folders by what they are.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  return ec ? cleanPath(path) : cleanPath(real);
}

std::optional<fs::path> homeFolder() {
  try {
    return resolved(platform::userProfileFolder());
  } catch (const std::exception&) {
    return std::nullopt;  // no home folder named: nothing to protect under that name
  }
}

bool isRoot(const fs::path& path) { return path.relative_path().empty(); }

// Left in the target while files are moved, so that a move that stopped half-way may be called
// again with the same target and finish, though the target holds no whole installation yet.
constexpr const char* kMoveMarker = ".quorvalix-move";

bool holdsInstallation(const fs::path& folder) {
  std::error_code ec;
  return fs::exists(folder / kVersionMarker, ec) || fs::exists(folder / "Quorvalix.exe", ec) ||
         fs::exists(folder / kMoveMarker, ec);
}

bool isNonEmptyFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && !fs::is_empty(folder, ec);
}

// Moving removes the old folder at the end, so a target that overlaps it would lose the game; and
// the launcher takes the install folder to hold the game alone, so a root, the home folder or a
// folder already full of other things must never become one.
void refuseUnsafeTarget(const fs::path& current, const fs::path& target) {
  const fs::path realCurrent = resolved(current);
  const fs::path realTarget = resolved(target);
  if (realTarget == realCurrent) {
    throw std::runtime_error("the new install folder is the current one under another name");
  }
  if (isSameOrInside(realCurrent, realTarget)) {
    throw std::runtime_error("the new install folder cannot be inside the current one");
  }
  if (isSameOrInside(realTarget, realCurrent)) {
    throw std::runtime_error("the new install folder cannot contain the current one");
  }
  if (isRoot(realTarget)) {
    throw std::runtime_error("the new install folder cannot be the root of a drive");
  }
  if (realTarget == homeFolder()) {
    throw std::runtime_error("the new install folder cannot be the home folder itself");
  }
  if (isNonEmptyFolder(target) && !holdsInstallation(target)) {
    throw std::runtime_error("the new install folder is not empty and holds no installation");
  }
}

// Every entry below `folder` that is not a folder (links included, never followed), each folder's
// entries in the byte order of their names.
void collectFiles(const fs::path& folder, std::vector<fs::path>& files) {
  std::vector<fs::directory_entry> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  for (const auto& entry : entries) {
    if (entry.is_directory() && !entry.is_symlink()) {
      collectFiles(entry.path(), files);
    } else {
      files.push_back(entry.path());
    }
  }
}

// The bytes of the files below `folder` (links counted as themselves, never followed); nothing
// when it does not exist.
std::uint64_t bytesBelow(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
      const std::uintmax_t size = it->file_size(sizeError);
      if (!sizeError) bytes += size;
    }
  }
  return bytes;
}

}  // namespace

namespace {

// The bytes and permission bits of `from` into a new file `to`. Not std::filesystem::copy_file:
// libstdc++ reports a full disk during its copy as an input/output error.
void copyContents(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "open " + utf8FromPath(from));
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) throw std::system_error(errno, std::generic_category(), "create " + utf8FromPath(to));
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    if (!out.write(block.data(), in.gcount())) {
      throw std::system_error(errno, std::generic_category(), "write " + utf8FromPath(to));
    }
  }
  if (in.bad())
    throw std::system_error(errno, std::generic_category(), "read " + utf8FromPath(from));
  out.close();
  if (!out) throw std::system_error(errno, std::generic_category(), "write " + utf8FromPath(to));
  fs::permissions(to, fs::status(from).permissions(), fs::perm_options::replace);
}

}  // namespace

void moveFile(const fs::path& source, const fs::path& destination) {
  try {
    platform::moveReplacing(source, destination);
    return;
  } catch (const std::exception&) {
    // Another file system: copy, then delete the source.
  }
  // Copied beside the destination under a fixed name and renamed into place: a full disk or a
  // killed process never leaves a cut-off file under the real name, and a later move of the same
  // file writes over what an interrupted one left.
  const fs::path partial = fs::path(destination).concat(".quorvalix-partial");
  std::error_code ignored;
  try {
    fs::remove(partial, ignored);
    if (fs::is_symlink(source)) {
      fs::copy_symlink(source, partial);
    } else {
      // The source's permission bits come along: the game's executables must stay executable.
      copyContents(source, partial);
    }
    platform::moveReplacing(partial, destination);
  } catch (...) {
    fs::remove(partial, ignored);
    throw;
  }
  fs::remove(source, ignored);  // what is left goes with the old folder
}

void moveInstallDir(EventSink& events, const std::string& newDir, std::stop_token stop) {
  const fs::path current = cleanPath(pathFromUtf8(resolveInstallDir()));
  const fs::path target = cleanPath(pathFromUtf8(newDir));
  if (target == current) return;
  refuseUnsafeTarget(current, target);
  if (gameRunsFrom(current)) {
    throw std::runtime_error(
        "the game is currently running, close it before moving the installation");
  }
  // On one file system every file is renamed and needs no room; across two, each is copied first.
  if (!onOneFileSystem(current, target)) requireDiskSpace({{target, bytesBelow(current)}});
  platform::makeFolders(target);
  platform::replaceFileWithText(target / kMoveMarker, fs::perms(0644), utf8FromPath(current));

  std::vector<fs::path> files;
  collectFiles(current, files);
  std::stable_partition(files.begin(), files.end(),
                        [&current](const fs::path& f) { return f == current / kVersionMarker; });
  const auto total = static_cast<std::int64_t>(files.size());
  for (std::int64_t i = 0; i < total; ++i) {
    throwIfStopped(stop);
    const fs::path relative = files[i].lexically_relative(current);
    const fs::path destination = target / relative;
    platform::makeFolders(destination.parent_path());
    moveFile(files[i], destination);
    events.emit(kMigrationProgressEvent,
                {MigrationProgress{i + 1, total, (i + 1) * 100 / total,
                                   utf8FromPath(fs::path(relative).make_preferred())}});
  }
  std::error_code ignored;  // empty folders and whatever else is left; the files are safe
  fs::remove_all(current, ignored);
  fs::remove(target / kMoveMarker, ignored);
  saveConfig(utf8FromPath(target));
}

namespace {

// Every entry but the keep-set, the version marker last: an uninstall that stops half-way still
// reads as an installation, and calling it again finishes it.
void removeAllButKeepSet(const fs::path& folder, const std::stop_token& stop) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  std::stable_partition(entries.begin(), entries.end(),
                        [](const fs::path& e) { return e.filename() != kVersionMarker; });
  for (const fs::path& entry : entries) {
    throwIfStopped(stop);
    if (!inUninstallKeepSet(entry.filename())) fs::remove_all(entry);
  }
}

std::int64_t filesBelow(const fs::path& folder) {
  std::int64_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory() || entry.is_symlink()) ++count;
  }
  return count;
}

}  // namespace

UninstallReport uninstallGame(std::stop_token stop) {
  const fs::path folder = pathFromUtf8(resolveInstallDir());
  const fs::path real = resolved(folder);
  if (isRoot(real) || real == homeFolder()) {
    throw std::runtime_error("refusing to uninstall: the install folder is " +
                             std::string(isRoot(real) ? "the root of a drive" : "the home folder"));
  }
  if (gameRunsFrom(folder)) {
    throw std::runtime_error("the game is currently running, close it before uninstalling");
  }
  // A folder that holds no installation (a hand-edited configuration naming another folder, an
  // uninstall done before) is not emptied: its entries are not the game's. A record without the
  // marker is what an install or a move cut short leaves: its files are the game's.
  const std::optional<std::vector<ArchivedFile>> files = readFilesManifest(folder);
  const bool marked = !installedGameVersion().empty();
  // What an update or a first install cut short left to reuse is the launcher's own.
  discardStaging(folder);
  if (!marked && !files) return {};
  if (!files) {
    removeAllButKeepSet(folder, stop);
    return {.wasInstalled = true, .keptFiles = filesBelow(folder)};
  }
  removeInstalledFiles(folder, *files, stop);
  // What the install writes beside its files, the record last: an uninstall that stops before
  // still reads as an installation, and running it again finishes it.
  for (const std::string_view own : {kGameOptionsFile, kVersionMarker, kFilesManifest}) {
    fs::remove(folder / pathFromUtf8(std::string(own)));
  }
  return {.wasInstalled = true, .keptFiles = filesBelow(folder)};
}

bool inUninstallKeepSet(const fs::path& relative) {
  if (relative.empty()) return false;
  const std::string first = utf8FromPath(*relative.begin());
  return std::find(uninstallKeepSet.begin(), uninstallKeepSet.end(), first) !=
         uninstallKeepSet.end();
}

void openInstallFolder() { platform::openInFileManager(pathFromUtf8(resolveInstallDir())); }

}  // namespace quorvalix
