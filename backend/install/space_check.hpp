#pragma once
// Refusing an install, repair or move before its first byte when a file system it writes to has
// not the room for it, rather than failing half-way with a full disk.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvalix {

// Room kept free on each file system written to, beyond the bytes counted: what the counts miss
// (blocks partly used, folders, the record and the options written after), and some left for the
// rest of the system.
inline constexpr std::uint64_t kDiskSpaceMargin = 16ull << 20;

// Bytes that work will write into `folder`, which need not exist yet.
struct SpaceNeed {
  std::filesystem::path folder;
  std::uint64_t bytes = 0;
};

// The needs of the same file system are added up, with one margin each. Throws "not enough disk
// space: <needed> needed, <free> free on <folder>" (sizes as byteSizeText writes them; the folder
// is the first need's of that file system) for the first file system short of room. A folder that
// does not exist stands for the nearest one above it that does; a file system the system cannot
// tell about is not checked. Thread-safe.
void requireDiskSpace(const std::vector<SpaceNeed>& needs);

// Whether `a` and `b` (existing or not, as above) are on one file system; false when the system
// cannot tell. Thread-safe.
bool onOneFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quorvalix
