#pragma once
// Whether the feed offers something newer than what runs here, and what to download. Nothing is
// kept between calls: all functions are thread-safe.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bridge/record.hpp"
#include "feed/releases.hpp"
#include "platform/launcher_asset.hpp"

namespace quorvalix {

// Address members are left out when empty.
struct GameVersionCheck {
  static constexpr std::string_view kContractName = "GameVersionCheck";
  std::string CurrentVersion;
  std::string LatestVersion;
  bool UpdateAvailable = false;
  std::string DownloadURL;
  std::string ReleaseURL;
  std::string DownloadDigest;      // the archive's digest where the feed gives one
  std::int64_t DownloadSize = -1;  // the archive's bytes where the feed gives them

  static constexpr auto kFields =
      std::tuple{field("currentVersion", &GameVersionCheck::CurrentVersion),
                 field("latestVersion", &GameVersionCheck::LatestVersion),
                 field("updateAvailable", &GameVersionCheck::UpdateAvailable),
                 field("downloadUrl", &GameVersionCheck::DownloadURL, ToPage::WhenNotEmpty),
                 field("releaseUrl", &GameVersionCheck::ReleaseURL, ToPage::WhenNotEmpty),
                 field("downloadDigest", &GameVersionCheck::DownloadDigest, ToPage::Never),
                 field("downloadSize", &GameVersionCheck::DownloadSize, ToPage::Never)};
};

struct LauncherVersionCheck {
  static constexpr std::string_view kContractName = "LauncherVersionCheck";
  std::string CurrentVersion;
  std::string LatestVersion;
  bool UpdateAvailable = false;
  std::string DownloadURL;
  std::string SignatureURL;
  std::string DownloadDigest;  // the executable's digest where the feed gives one
  // Whether this user may replace the running executable, so that an update can be put in place.
  // The feed cannot tell: the app fills it in.
  bool CanUpdateItself = true;

  static constexpr auto kFields =
      std::tuple{field("currentVersion", &LauncherVersionCheck::CurrentVersion),
                 field("latestVersion", &LauncherVersionCheck::LatestVersion),
                 field("updateAvailable", &LauncherVersionCheck::UpdateAvailable),
                 field("canUpdateItself", &LauncherVersionCheck::CanUpdateItself),
                 field("downloadUrl", &LauncherVersionCheck::DownloadURL, ToPage::WhenNotEmpty),
                 field("signatureUrl", &LauncherVersionCheck::SignatureURL, ToPage::WhenNotEmpty),
                 field("downloadDigest", &LauncherVersionCheck::DownloadDigest, ToPage::Never)};
};

// The game archive of a release: its first ".zip" asset; null when it has none.
const ReleaseAsset* gameArchiveOf(const Release& release);

// The first release tagged `tag`, the tags compared as trimVersion leaves them (so "v1.2.0" and
// "1.2.0" name the same); null when there is none.
const Release* releaseTagged(const std::vector<Release>& releases, std::string_view tag);

// The game check against a fetched list, newest first: the first ".zip" asset is the archive.
GameVersionCheck pickGameUpdate(std::string installedVersion, const std::vector<Release>& releases);

// The launcher check against a fetched list, newest first: the last asset named as this edition's
// executable is the one to download and the last named as its signature proves it (Windows:
// ".exe" and ".exe.sig"). Assets of other editions are ignored.
LauncherVersionCheck pickLauncherUpdate(
    std::string launcherVersion, const std::vector<Release>& releases,
    platform::LauncherAssetNaming naming = platform::launcherAssetNaming());

// Reads the installed game version, then fetches `repo`'s releases. Throws with the first error.
GameVersionCheck checkGameVersion(std::string_view apiBase, std::string_view repo,
                                  std::stop_token stop = {});

// Fetches `repo`'s releases and compares them with `launcherVersion`. Throws with the feed's error.
LauncherVersionCheck checkLauncherVersion(std::string launcherVersion, std::string_view apiBase,
                                          std::string_view repo, std::stop_token stop = {});

}  // namespace quorvalix
