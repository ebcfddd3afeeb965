#pragma once
#include <filesystem>

namespace quorvalix::platform {

// Shows `folder` in the system's file manager without waiting for it. Throws with the system's
// text when no file manager can be started. Thread-safe.
void openInFileManager(const std::filesystem::path& folder);

}  // namespace quorvalix::platform
