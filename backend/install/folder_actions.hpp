#pragma once
// Acting on the install folder as a whole: moving the installation, uninstalling while keeping the
// player's saves, opening the folder, choosing one.
#include <array>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "bridge/events.hpp"

namespace quorvalix {

// The install-folder entries that uninstalling leaves in place, by exact name.
inline constexpr std::array<std::string_view, 3> uninstallKeepSet{"Saves", "GlobalHallOfFame.dat",
                                                                  "GlobalPokedex.dat"};

// Whether `relative` (a path relative to the install folder) lies in the keep-set. Thread-safe.
bool inUninstallKeepSet(const std::filesystem::path& relative);

// Moves every file of the install folder to `newDir` with one "install:migration-progress" per
// file, removes the old folder and records the new one. Refuses, before touching anything, a target
// that overlaps the current folder, a root, the home folder, and a non-empty folder that holds no
// installation; and, across file systems, a target whose file system lacks the room for the
// folder's files (requireDiskSpace). The version marker goes first, so the old folder stops
// counting as an installation as soon as the move starts. A failure or a stop request (checked
// between files) leaves the move resumable: calling it again with the same target finishes it.
// Thread-safe, but must not overlap another install, move or uninstall.
void moveInstallDir(EventSink& events, const std::string& newDir, std::stop_token stop = {});

// Renames `source` to `destination`, replacing it; across file systems copies (keeping the
// permission bits) and deletes the source. Thread-safe.
void moveFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// What an uninstall did.
struct UninstallReport {
  bool wasInstalled = false;   // false: the folder held no installation, and nothing was removed
  std::int64_t keptFiles = 0;  // files left in the folder that the installation did not put there
};

// Removes the installation from the install folder, and only what is the game's. Without a version
// marker or a record of files the folder holds no installation: nothing is removed. With the
// install's record of files (a marker or not: an install or a move cut short leaves the record),
// the recorded files go, then the options file, the marker and the record last (so a stopped
// uninstall still reads as installed and may be called again), and the folders they leave empty;
// every other entry stays and is counted. With a marker but no record (an installation from before
// records), every entry but the keep-set goes, the marker last. Never under the keep-set. A stop
// request ends it between two entries. Throws the record's error when it is damaged, before
// anything is removed. Thread-safe, but must not overlap another install, move or uninstall.
UninstallReport uninstallGame(std::stop_token stop = {});

// Shows the install folder in the system's file manager. Thread-safe.
void openInstallFolder();

}  // namespace quorvalix
