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

// The user's profile folder: USERPROFILE on Windows, HOME elsewhere. Throws when it is not defined.
std::filesystem::path userProfileFolder();

// Makes `folder` together with any missing parents, each with permission bits 0755 (less the
// umask). An existing folder is fine; anything else in the way fails. Throws with the system's
// error text. Thread-safe.
void makeFolders(const std::filesystem::path& folder);

}  // namespace quorvalix::platform
