#pragma once
#include <filesystem>

namespace quorvalix::platform {

// Renames `from` to `to`, replacing an existing `to`, within one volume: never falls back to a
// copy. Throws with the system's error text. Thread-safe.
void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quorvalix::platform
