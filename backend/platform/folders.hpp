#pragma once
#include <filesystem>

namespace quorvalix::platform {

// The per-user folders are read from the environment afresh on every call. Thread-safe as long as
// nothing changes the environment at the same time.

// The user's roaming application-data folder: AppData on Windows; XDG_CONFIG_HOME, else
// $HOME/.config, elsewhere. Throws when it is not defined.
std::filesystem::path applicationDataFolder();

// The user's folder for data that may be lost at any time (caches): LocalAppData on Windows;
// XDG_CACHE_HOME, else $HOME/.cache, elsewhere. Throws when it is not defined.
std::filesystem::path cacheFolder();

// The user's folder for data the launcher makes and keeps (the game's Wine prefix): LocalAppData
// on Windows; XDG_DATA_HOME, else $HOME/.local/share, elsewhere. Throws when it is not defined.
std::filesystem::path dataFolder();

// The user's profile folder: USERPROFILE on Windows, HOME elsewhere. Throws when it is not defined.
std::filesystem::path userProfileFolder();

// A folder of this user's alone for small files that need not outlive the session (lock files),
// made when missing. On Windows, "QuorvalixLauncher" in the user's temporary folder; elsewhere
// "quorvalix-launcher" in XDG_RUNTIME_DIR, else "quorvalix-launcher-<uid>" in the temporary folder,
// made with bits 0700 and refused unless it is a real folder that this user owns and no one else
// may write to (another user could have made it first). Throws with the reason when no such folder
// can be had. Thread-safe as above.
std::filesystem::path privateRuntimeFolder();

// Makes `folder` together with any missing parents, each with permission bits 0755 (less the
// umask). An existing folder is fine; anything else in the way fails. Throws with the system's
// error text. Thread-safe.
void makeFolders(const std::filesystem::path& folder);

}  // namespace quorvalix::platform
