#pragma once
// A player's folders under one temporary folder, for tests that run the install operations: the
// home, configuration and temporary folders point there, and the install folder `game` is
// configured (not made).
#include <filesystem>

#include "config/config.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace quorvalix {

struct PlayerProfile {
  TempFolder temp;
  ScopedVariable home{"HOME", temp.path().string()};
  ScopedVariable config{"XDG_CONFIG_HOME", (temp.path() / "config").string()};
  ScopedVariable tmp{"TMPDIR", (temp.path() / "tmp").string()};
  std::filesystem::path game = temp.path() / "Game";

  PlayerProfile() {
    std::filesystem::create_directories(temp.path() / "tmp");
    saveConfig(game.string());
  }

  // The files of ours in the temporary folder.
  std::vector<std::string> temporaryFiles() const { return filesIn(temp.path() / "tmp"); }
};

}  // namespace quorvalix
