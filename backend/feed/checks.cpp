/*
 * Turns a release list into an answer about updates. The check functions fetch the list and hand
 * it to the pick functions, which look at its first release only, so the list must come newest
 * first. Newer or not is decided on numbers by compareVersions, while releaseTagged matches
 * trimmed text.
 */
#include "feed/checks.hpp"

#include "config/config.hpp"
#include "feed/versions.hpp"

namespace quorvalix {

namespace {

// With nothing current, anything is an update.
bool isNewer(const std::string& latest, const std::string& current) {
  // Pieces compare as numbers, so "1.10.0" is newer than "1.9.0". A latest tag that cannot be read
  // counts as zeros and is not newer than "1.0.0".
  return current.empty() || compareVersions(latest, current) == 1;
}

}  // namespace

// The pointer leads into `release` and is good only as long as its asset list lives unchanged.
const ReleaseAsset* gameArchiveOf(const Release& release) {
  for (const ReleaseAsset& asset : release.Assets) {
    if (asset.Name.ends_with(".zip")) return &asset;
  }
  return nullptr;
}

// Text must match after trimming, so "1.2" does not find "1.2.0", although compareVersions calls
// them equal. The pointer leads into `releases`.
const Release* releaseTagged(const std::vector<Release>& releases, std::string_view tag) {
  const std::string wanted = trimVersion(tag);
  // A blank tag or a bare "v" trims to nothing and would otherwise match a release whose own tag
  // does too.
  if (wanted.empty()) return nullptr;
  for (const Release& release : releases) {
    if (trimVersion(release.TagName) == wanted) return &release;
  }
  return nullptr;
}

GameVersionCheck pickGameUpdate(std::string installedVersion,
                                const std::vector<Release>& releases) {
  GameVersionCheck check;
  check.CurrentVersion = std::move(installedVersion);
  // Keeps front() off an empty list; the answer is then no update and an empty latest version.
  if (releases.empty()) return check;
  const Release& latest = releases.front();
  check.LatestVersion = trimVersion(latest.TagName);
  // A release without an archive can still be reported as an update, with an empty address and
  // size -1.
  if (const ReleaseAsset* archive = gameArchiveOf(latest)) {
    check.DownloadURL = archive->BrowserDownloadURL;
    check.DownloadDigest = archive->Digest;
    check.DownloadSize = archive->Size;
  }
  check.UpdateAvailable = isNewer(check.LatestVersion, check.CurrentVersion);
  check.ReleaseURL = latest.HTMLURL;
  return check;
}

LauncherVersionCheck pickLauncherUpdate(std::string launcherVersion,
                                        const std::vector<Release>& releases,
                                        platform::LauncherAssetNaming naming) {
  LauncherVersionCheck check;
  check.CurrentVersion = std::move(launcherVersion);
  if (releases.empty()) return check;
  const Release& latest = releases.front();
  check.LatestVersion = trimVersion(latest.TagName);
  for (const ReleaseAsset& asset : latest.Assets) {
    // The signature's ending is the longer one, so it is tested first.
    if (asset.Name.ends_with(naming.signatureSuffix)) {
      check.SignatureURL = asset.BrowserDownloadURL;
    } else if (asset.Name.ends_with(naming.executableSuffix)) {
      check.DownloadURL = asset.BrowserDownloadURL;
      check.DownloadDigest = asset.Digest;
    }
  }
  check.UpdateAvailable = isNewer(check.LatestVersion, check.CurrentVersion);
  return check;
}

GameVersionCheck checkGameVersion(std::string_view apiBase, std::string_view repo,
                                  std::stop_token stop) {
  std::string installed = installedGameVersion();  // first: its error wins over the feed's
  return pickGameUpdate(std::move(installed), fetchReleases(apiBase, repo, std::move(stop)));
}

LauncherVersionCheck checkLauncherVersion(std::string launcherVersion, std::string_view apiBase,
                                          std::string_view repo, std::stop_token stop) {
  return pickLauncherUpdate(std::move(launcherVersion),
                            fetchReleases(apiBase, repo, std::move(stop)));
}

}  // namespace quorvalix
