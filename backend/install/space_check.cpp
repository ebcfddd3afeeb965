/*
 * Adds up what a piece of work will write on each file system and refuses it when one lacks the
 * room. spaceFor maps a folder, existing or not, to its file system; requireDiskSpace groups the
 * needs by that answer, and onOneFileSystem compares two of them.
 */
#include "install/space_check.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/byte_size.hpp"
#include "core/text.hpp"
#include "platform/disk_space.hpp"
#include "platform/temporary_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

// The file system `folder` will be on once made: that of its nearest existing folder.
std::optional<platform::DiskSpace> spaceFor(const fs::path& folder) {
  std::error_code ec;
  fs::path existing = fs::absolute(folder, ec).lexically_normal();
  if (ec) return std::nullopt;
  // For /games/new/data with only /games there, climbs two levels and asks about /games. At a root
  // that is no folder, such as an absent drive, there is nothing left to climb to.
  while (!fs::is_directory(existing, ec)) {
    if (!existing.has_relative_path()) return std::nullopt;
    existing = existing.parent_path();
  }
  try {
    return platform::diskSpace(existing);
  } catch (const std::exception&) {
    return std::nullopt;  // no answer is no reason to refuse the work
  }
}

}  // namespace

void requireDiskSpace(const std::vector<SpaceNeed>& needs) {
  struct Total {
    platform::DiskSpace space;
    fs::path folder;  // named in the refusal
    std::uint64_t bytes = kDiskSpaceMargin;
  };
  std::vector<Total> totals;
  for (const SpaceNeed& need : needs) {
    const std::optional<platform::DiskSpace> space = spaceFor(need.folder);
    if (!space) continue;
    auto same = [&space](const Total& t) { return t.space.fileSystem == space->fileSystem; };
    auto total = std::find_if(totals.begin(), totals.end(), same);
    // The margin comes in with the new Total, so it counts once per file system: needs of 10 and
    // 20 MiB on the same one make 46 MiB.
    if (total == totals.end()) total = totals.insert(totals.end(), Total{*space, need.folder});
    total->bytes += need.bytes;
  }
  for (const Total& total : totals) {
    // Room for exactly the total is enough.
    if (total.bytes > total.space.freeBytes) {
      throw std::runtime_error(
          "not enough disk space: " + byteSizeText(static_cast<double>(total.bytes)) + " needed, " +
          byteSizeText(static_cast<double>(total.space.freeBytes)) + " free on " +
          utf8FromPath(total.folder));
    }
  }
}

bool onOneFileSystem(const fs::path& a, const fs::path& b) {
  const std::optional<platform::DiskSpace> first = spaceFor(a), second = spaceFor(b);
  return first && second && first->fileSystem == second->fileSystem;
}

}  // namespace quorvalix
