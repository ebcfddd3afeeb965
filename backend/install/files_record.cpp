/*
 * Keeps the list of installed files as JSON in the install folder, and deletes files by that list.
 * Reading checks each path against the folder before the list is handed out, and removal checks
 * again, this time with links resolved, because the folder may have changed since.
 * removeInstalledFiles leaves the record itself in place, so a caller can repeat a removal that
 * was cut short.
 */
#include "install/files_record.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "bridge/json.hpp"
#include "core/text.hpp"
#include "install/folder_actions.hpp"
#include "install/paths.hpp"
#include "jobs/job_runner.hpp"
#include "platform/replace_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

constexpr std::string_view kDamagedManifest = "the record of installed files is damaged";

}  // namespace

void writeFilesManifest(const fs::path& installDir, const std::vector<ArchivedFile>& files) {
  Json list = Json::array();
  for (const ArchivedFile& file : files) {
    // These keys must match the ones readFilesManifest asks for, or a record with files in it
    // reads as damaged.
    list.push_back(Json{{"path", file.path}, {"size", file.size}, {"crc32", file.crc}});
  }
  const std::string text = Json{{"files", std::move(list)}}.dump(1);
  platform::replaceFileWithText(installDir / kFilesManifest, fs::perms(0644), text + '\n');
}

void removeFilesManifest(const fs::path& installDir) { fs::remove(installDir / kFilesManifest); }

std::optional<std::vector<ArchivedFile>> readFilesManifest(const fs::path& installDir) {
  const fs::path path = installDir / kFilesManifest;
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "open " + utf8FromPath(path));
  // With exceptions off, bad text gives a discarded value; at("files") then throws on it, so
  // broken syntax and missing keys end in the same message.
  const Json json = Json::parse(in, nullptr, false);
  const fs::path base = cleanPath(installDir);
  std::vector<ArchivedFile> files;
  try {
    for (const Json& item : json.at("files")) {
      ArchivedFile file{item.at("path").get<std::string>(), item.at("size").get<std::uint64_t>(),
                        item.at("crc32").get<std::uint32_t>()};
      // The same rule as for archive entries: a record naming a path outside the folder is
      // refused whole, before anything is read or written.
      const fs::path target = archiveTarget(base, file.path);
      // A target equal to `base` names the install folder itself, not a file in it. This error is
      // no Json::exception, so it passes the catch below with its own text.
      if (target.empty() || target == base) {
        throw std::runtime_error("invalid file path in the record of installed files: " +
                                 file.path);
      }
      files.push_back(std::move(file));
    }
  } catch (const Json::exception&) {
    throw std::runtime_error(std::string(kDamagedManifest));
  }
  return files;
}

void removeInstalledFiles(const fs::path& installDir, const std::vector<ArchivedFile>& files,
                          const std::stop_token& stop) {
  const fs::path base = cleanPath(installDir);
  std::error_code unresolved;
  const fs::path realBase = fs::weakly_canonical(base, unresolved);
  std::vector<fs::path> parents;
  for (const ArchivedFile& file : files) {
    throwIfStopped(stop);
    const fs::path target = archiveTarget(base, file.path);
    // The keep-set is matched on the first part of the relative path, so "saves/a/b.dat" is judged
    // by "saves".
    if (target.empty() || inUninstallKeepSet(target.lexically_relative(base))) continue;
    // A folder swapped for a link since the install would lead outside: left alone.
    std::error_code outside;
    // Only the parent is resolved, not the target: a listed file that is itself a link is removed
    // as a link, and what it points to stays.
    const fs::path realParent = fs::weakly_canonical(target.parent_path(), outside);
    if (outside || unresolved || !isSameOrInside(realBase, realParent)) continue;
    fs::remove(target);
    // For "data/maps/a.bin" this gathers "data/maps" and then "data". The has_relative_path test
    // ends the climb at a root even if `base` is never met.
    for (fs::path parent = target.parent_path(); parent != base && parent.has_relative_path();
         parent = parent.parent_path()) {
      parents.push_back(parent);
    }
  }
  // Deepest first: a folder emptied by its children's removal goes too.
  std::sort(parents.begin(), parents.end(), [](const fs::path& a, const fs::path& b) {
    // Depth is the number of path parts, so "data/maps" sorts before "data".
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (const fs::path& parent : parents) {
    std::error_code notEmpty;
    // symlink_status does not follow links, so a link to a folder is kept. A folder already gone
    // fails the test, and one that still holds something makes remove fail quietly into
    // `notEmpty`.
    if (fs::is_directory(fs::symlink_status(parent, notEmpty))) fs::remove(parent, notEmpty);
  }
}

}  // namespace quorvalix
