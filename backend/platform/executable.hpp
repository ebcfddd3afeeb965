#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace quorvalix::platform {

// The running executable's full path with symbolic links resolved. Throws when it cannot be found.
// Thread-safe.
std::filesystem::path ownExecutablePath();

// Why this user cannot put a new file in place of `executable` (a file is written beside it and
// renamed over it, so its folder must let this user create, rename and replace files there), with
// what to do instead; nothing when it can. Leaves nothing behind. Thread-safe.
std::optional<std::string> replaceRefusal(const std::filesystem::path& executable);

}  // namespace quorvalix::platform
