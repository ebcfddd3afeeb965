#pragma once
// The free space of a file system, for refusing work that would fill it before it starts.
#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvalix::platform {

struct DiskSpace {
  // Names the file system: equal for two folders on the same one (a device number here, a volume
  // path on Windows); means nothing else.
  std::string fileSystem;
  // What this user may still write there (the part reserved to the administrator left out).
  std::uint64_t freeBytes = 0;
};

// The file system holding `folder`, which must exist. Throws with the system's error text.
// Thread-safe.
DiskSpace diskSpace(const std::filesystem::path& folder);

}  // namespace quorvalix::platform
