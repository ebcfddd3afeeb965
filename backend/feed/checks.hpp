#pragma once
// Whether the feed offers something newer than what runs here, and what to download. Nothing is
// kept between calls: all functions are thread-safe.
#include <string>
#include <string_view>
#include <vector>

#include "bridge/json.hpp"
#include "feed/releases.hpp"

namespace quorvalix {

struct GameVersionCheck {
  static constexpr std::string_view kContractName = "GameVersionCheck";  // its name in the page contract
  std::string CurrentVersion;
  std::string LatestVersion;
  bool UpdateAvailable = false;
  std::string DownloadURL;
  std::string ReleaseURL;
};

struct LauncherVersionCheck {
  static constexpr std::string_view kContractName = "LauncherVersionCheck";  // its name in the page contract
  std::string CurrentVersion;
  std::string LatestVersion;
  bool UpdateAvailable = false;
  std::string DownloadURL;
  std::string SignatureURL;
};

// Address members are left out when empty.
void to_json(Json& json, const GameVersionCheck& check);
void to_json(Json& json, const LauncherVersionCheck& check);

// The game check against a fetched list, newest first: the first ".zip" asset is the archive.
GameVersionCheck pickGameUpdate(std::string installedVersion, const std::vector<Release>& releases);

// The launcher check against a fetched list, newest first: the last ".exe" asset is the executable
// and the last ".exe.sig" asset its signature.
LauncherVersionCheck pickLauncherUpdate(std::string launcherVersion,
                                        const std::vector<Release>& releases);

// Reads the installed game version, then fetches `repo`'s releases. Throws with the first error.
GameVersionCheck checkGameVersion(std::string_view apiBase, std::string_view repo,
                                  std::stop_token stop = {});

// Fetches `repo`'s releases and compares them with `launcherVersion`. Throws with the feed's error.
LauncherVersionCheck checkLauncherVersion(std::string launcherVersion, std::string_view apiBase,
                                          std::string_view repo, std::stop_token stop = {});

}  // namespace quorvalix
