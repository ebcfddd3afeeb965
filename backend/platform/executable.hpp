#pragma once
#include <filesystem>

namespace quorvalix::platform {

// The running executable's full path with symbolic links resolved. Throws when it cannot be found.
// Thread-safe.
std::filesystem::path ownExecutablePath();

}  // namespace quorvalix::platform
