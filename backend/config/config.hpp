#pragma once
// The per-user configuration (the chosen install folder) and the resolution of the install folder.
// Nothing is cached: every call reads the environment and the disk afresh. All functions are
// thread-safe; a read overlapping saveConfig sees the old file or the new one, never a mix.
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvalix {

// The install folder's version marker: present only while the folder holds a whole installation.
inline constexpr std::string_view kVersionMarker = "version.txt";

// config.json in the configuration folder, which is made on the way. Throws when the
// application-data folder is not defined or the folder cannot be made.
std::filesystem::path configFilePath();

// The configured install folder exactly as stored, or "" when there is none or the file cannot be
// read as a configuration. Never throws.
std::string loadConfig();

// Replaces the configuration file with one naming `installDir`. Throws on failure.
void saveConfig(const std::string& installDir);

// Where old launchers installed the game. Only looked at, never made. Throws when the
// application-data folder is not defined.
std::filesystem::path legacyInstallDir();

// The install folder: the configured one, else the legacy one when it holds the game, else the
// default one. The configured and default folders are made. Throws when the profile folder is not
// defined or the folder cannot be made.
std::string resolveInstallDir();

// The installed game version from version.txt, trimmed; "" when there is none. Throws only when the
// install folder cannot be resolved.
std::string installedGameVersion();

}  // namespace quorvalix
