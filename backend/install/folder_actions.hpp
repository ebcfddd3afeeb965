#pragma once
// Acting on the install folder as a whole: moving the installation, uninstalling while keeping the
// player's saves, opening the folder, choosing one.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "bridge/shell_context.hpp"

namespace quorvalix {

// The install-folder entries that uninstalling leaves in place, by exact name.
inline constexpr std::array<std::string_view, 3> uninstallKeepSet{"Saves", "GlobalHallOfFame.dat",
                                                                  "GlobalPokedex.dat"};

inline constexpr std::string_view kSelectInstallFolderTitle = "Choisir le dossier d'installation";

// Moves every file of the install folder to `newDir` with one "install:migration-progress" per
// file, removes the old folder and records the new one. Refuses, before touching anything, a
// target that overlaps the current folder, a root, the home folder, and a non-empty folder that
// holds no installation. Thread-safe, but must not overlap another install, move or uninstall.
void moveInstallDir(EventSink& events, const std::string& newDir);

// Renames `source` to `destination`, replacing it; across file systems copies (keeping the
// permission bits) and deletes the source. Thread-safe.
void moveFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// Removes every entry of the install folder but the keep-set. Thread-safe, but must not overlap
// another install, move or uninstall.
void uninstallGame();

// Shows the install folder in the system's file manager. Thread-safe.
void openInstallFolder();

// The folder the player picks in the shell's folder dialog, starting in the install folder; "" when
// cancelled. Thread-safe (not from the window's thread).
std::string selectInstallFolder(ShellContext& ctx);

}  // namespace quorvalix
