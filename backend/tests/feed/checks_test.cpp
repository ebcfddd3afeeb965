/*
 * Feeds made-up release lists to the functions that pick an update and compares the resulting
 * JSON, character by character, with what the page should receive. Both pickers look at the first
 * release of the list and compare its tag, without a leading "v", with the installed version. They
 * differ in the asset they take: the game its first match, the launcher its last. Digest and size
 * are absent from the JSON, so the final test reads them from the returned structure instead.
 */
#include "feed/checks.hpp"

#include <gtest/gtest.h>

namespace quorvalix {
namespace {

// Addresses and digests are derived from the tag and the asset names, so an expected result shows
// which asset was chosen. The digest is only a label, not a hash: "a.zip" gets "sha256:a.zip" and
// the size 5.
Release release(std::string tag, std::vector<std::string> assetNames) {
  Release r;
  r.TagName = std::move(tag);
  r.HTMLURL = "https://r.test/" + r.TagName;
  // Every asset has a digest and a size (its name's length): neither may reach the page.
  for (auto& name : assetNames) {
    r.Assets.push_back({name, "https://dl.test/" + name, "sha256:" + name,
                        static_cast<std::int64_t>(name.size())});
  }
  return r;
}

// Newest means first in the list, not highest in number: with v1.0.0 listed before v2.0.0, an
// installed 1.0.0 is up to date.
TEST(GameUpdate, TakesTheNewestReleaseAndItsFirstZip) {
  struct Case {
    const char* name;
    std::string installed;
    std::vector<Release> releases;
    // The exact text, so the order of the members counts too. An address that was not found is
    // left out, not written as an empty text.
    std::string json;
  };
  // Versions compare part by part as numbers: 1.10 is newer than 1.9 because 10 is more than 9,
  // though as text it would sort first. The address of the zip is given even when there is no
  // update, and an update can be reported without one, as when only GAME.ZIP is on offer.
  const Case cases[] = {
      {"nothing installed",
       "",
       {release("v1.0.0", {"notes.txt", "game.zip"})},
       R"({"currentVersion":"","latestVersion":"1.0.0","updateAvailable":true,)"
       R"("downloadUrl":"https://dl.test/game.zip","releaseUrl":"https://r.test/v1.0.0"})"},
      {"up to date",
       "1.0.0",
       {release("v1.0.0", {"game.zip"}), release("v2.0.0", {"new.zip"})},
       R"({"currentVersion":"1.0.0","latestVersion":"1.0.0","updateAvailable":false,)"
       R"("downloadUrl":"https://dl.test/game.zip","releaseUrl":"https://r.test/v1.0.0"})"},
      {"newer by number, not text",
       "1.9",
       {release("v1.10", {"a.zip", "b.zip"})},
       R"({"currentVersion":"1.9","latestVersion":"1.10","updateAvailable":true,)"
       R"("downloadUrl":"https://dl.test/a.zip","releaseUrl":"https://r.test/v1.10"})"},
      {"upper-case ending ignored",
       "0.9",
       {release("1.0", {"GAME.ZIP", "game.zip.sha256"})},
       R"({"currentVersion":"0.9","latestVersion":"1.0","updateAvailable":true,)"
       R"("releaseUrl":"https://r.test/1.0"})"},
      {"installed is newer",
       "2.0",
       {release("v1.5", {"game.zip"})},
       R"({"currentVersion":"2.0","latestVersion":"1.5","updateAvailable":false,)"
       R"("downloadUrl":"https://dl.test/game.zip","releaseUrl":"https://r.test/v1.5"})"},
      {"no releases",
       "1.0.0",
       {},
       R"({"currentVersion":"1.0.0","latestVersion":"","updateAvailable":false})"},
      {"no releases, nothing installed",
       "",
       {},
       R"({"currentVersion":"","latestVersion":"","updateAvailable":false})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Json(pickGameUpdate(c.installed, c.releases)).dump(), c.json) << c.name;
  }
}

// Both namings are passed in explicitly, so the rules of either edition can be tested on any
// platform.
const platform::LauncherAssetNaming kWindows{".exe", ".exe.sig"};
// The two endings cannot match the same name: one that ends in ".sig" does not end in "x86_64".
// The Windows pair is kept apart in the same way.
const platform::LauncherAssetNaming kLinux{"-linux-x86_64", "-linux-x86_64.sig"};

// Executable and signature are picked separately, each as the last name with its ending: a.exe,
// a.exe.sig and b.exe give b.exe and a.exe.sig. Endings must match in case and stand at the very
// end, so a-linux-x86_64.sig.txt is neither kind.
TEST(LauncherUpdate, EachEditionTakesTheLastOfItsOwnExecutableAndSignature) {
  struct Case {
    const char* name;
    platform::LauncherAssetNaming naming;
    std::string running;
    std::vector<Release> releases;
    std::string json;
  };
  // A release as published: both editions, each with its signature.
  const std::vector<std::string> both = {"Quorvalix-Launcher.exe", "Quorvalix-Launcher.exe.sig",
                                         "quorvalix-launcher-linux-x86_64",
                                         "quorvalix-launcher-linux-x86_64.sig"};
  // Whether an update is available depends on the versions alone, so it can be true with nothing
  // to download for this edition. The canUpdateItself member is true throughout, even with no
  // releases.
  const Case cases[] = {
      {"windows: last of each kind wins",
       kWindows,
       "1.0.4",
       {release("v1.1.0", {"a.exe", "a.exe.sig", "b.exe"})},
       R"({"currentVersion":"1.0.4","latestVersion":"1.1.0","updateAvailable":true,)"
       R"("canUpdateItself":true,)"
       R"("downloadUrl":"https://dl.test/b.exe","signatureUrl":"https://dl.test/a.exe.sig"})"},
      {"windows: upper-case and other endings ignored",
       kWindows,
       "1.0.4",
       {release("v1.0.4", {"A.EXE", "a.exe.sig.txt", "a.exe.SIG", "setup.msi"})},
       R"({"currentVersion":"1.0.4","latestVersion":"1.0.4","updateAvailable":false,)"
       R"("canUpdateItself":true})"},
      {"windows: no version of its own",
       kWindows,
       "",
       {release("v0.1", {"l.exe"})},
       R"({"currentVersion":"","latestVersion":"0.1","updateAvailable":true,)"
       R"("canUpdateItself":true,)"
       R"("downloadUrl":"https://dl.test/l.exe"})"},
      {"windows: no releases",
       kWindows,
       "1.0.4",
       {},
       R"({"currentVersion":"1.0.4","latestVersion":"","updateAvailable":false,)"
       R"("canUpdateItself":true})"},
      {"windows: takes its own from a release of both editions",
       kWindows,
       "1.0.4",
       {release("v1.1.0", both)},
       R"({"currentVersion":"1.0.4","latestVersion":"1.1.0","updateAvailable":true,)"
       R"("canUpdateItself":true,)"
       R"("downloadUrl":"https://dl.test/Quorvalix-Launcher.exe",)"
       R"("signatureUrl":"https://dl.test/Quorvalix-Launcher.exe.sig"})"},
      {"linux: takes its own from a release of both editions",
       kLinux,
       "1.0.4",
       {release("v1.1.0", both)},
       R"({"currentVersion":"1.0.4","latestVersion":"1.1.0","updateAvailable":true,)"
       R"("canUpdateItself":true,)"
       R"("downloadUrl":"https://dl.test/quorvalix-launcher-linux-x86_64",)"
       R"("signatureUrl":"https://dl.test/quorvalix-launcher-linux-x86_64.sig"})"},
      {"linux: a release of the Windows edition alone offers nothing to download",
       kLinux,
       "1.0.4",
       {release("v1.1.0", {"Quorvalix-Launcher.exe", "Quorvalix-Launcher.exe.sig"})},
       R"({"currentVersion":"1.0.4","latestVersion":"1.1.0","updateAvailable":true,)"
       R"("canUpdateItself":true})"},
      {"linux: last of each kind wins",
       kLinux,
       "1.0.4",
       {release("v1.1.0", {"a-linux-x86_64", "a-linux-x86_64.sig", "b-linux-x86_64",
                           "b-linux-x86_64.exe", "c-linux-arm64"})},
       R"({"currentVersion":"1.0.4","latestVersion":"1.1.0","updateAvailable":true,)"
       R"("canUpdateItself":true,)"
       R"("downloadUrl":"https://dl.test/b-linux-x86_64",)"
       R"("signatureUrl":"https://dl.test/a-linux-x86_64.sig"})"},
      {"linux: endings compared exactly",
       kLinux,
       "1.0.4",
       {release("v1.1.0", {"a-Linux-x86_64", "a-linux-x86_64.SIG", "a-linux-x86_64.sig.txt"})},
       R"({"currentVersion":"1.0.4","latestVersion":"1.1.0","updateAvailable":true,)"
       R"("canUpdateItself":true})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Json(pickLauncherUpdate(c.running, c.releases, c.naming)).dump(), c.json) << c.name;
  }
}

TEST(LauncherUpdate, ThisBuildTakesItsOwnEdition) {
  // Without a naming argument the picker uses that of the platform it was built for. Both editions
  // are on offer here, so taking the wrong one would show in the ending.
  const auto check = pickLauncherUpdate(
      "1.0.4", {release("v1.1.0", {"quorvalix-launcher-linux-x86_64", "Quorvalix-Launcher.exe"})});
  EXPECT_TRUE(check.DownloadURL.ends_with(platform::launcherAssetNaming().executableSuffix))
      << check.DownloadURL;
}

TEST(UpdateChecks, CarryTheDigestOfTheChosenAsset) {
  const std::vector<Release> game{release("v2", {"notes.txt", "a.zip", "bb.zip"})};
  EXPECT_EQ(pickGameUpdate("1", game).DownloadDigest, "sha256:a.zip");
  // The size tells the zips apart as well: "a.zip" has five characters, "bb.zip" six.
  EXPECT_EQ(pickGameUpdate("1", game).DownloadSize, 5);
  const std::vector<Release> launcher{release("v2", {"a.exe", "a.exe.sig", "b.exe"})};
  // The digest comes from the same asset as the download address, here the last executable, and
  // not from the signature listed between the two.
  EXPECT_EQ(pickLauncherUpdate("1", launcher, kWindows).DownloadDigest, "sha256:b.exe");
  Release withoutDigest = release("v2", {"l.exe"});
  // A release may come without a digest; the result then carries an empty text, and picking does
  // not fail.
  withoutDigest.Assets[0].Digest.clear();
  EXPECT_EQ(pickLauncherUpdate("1", {withoutDigest}, kWindows).DownloadDigest, "");
}

}  // namespace
}  // namespace quorvalix
