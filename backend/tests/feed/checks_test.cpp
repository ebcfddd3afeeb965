#include "feed/checks.hpp"

#include <gtest/gtest.h>

namespace quorvalix {
namespace {

Release release(std::string tag, std::vector<std::string> assetNames) {
  Release r;
  r.TagName = std::move(tag);
  r.HTMLURL = "https://r.test/" + r.TagName;
  // Every asset has a digest: none may reach the page.
  for (auto& name : assetNames) {
    r.Assets.push_back({name, "https://dl.test/" + name, "sha256:" + name});
  }
  return r;
}

TEST(GameUpdate, TakesTheNewestReleaseAndItsFirstZip) {
  struct Case {
    const char* name;
    std::string installed;
    std::vector<Release> releases;
    std::string json;
  };
  const Case cases[] = {
      {"nothing installed", "", {release("v1.0.0", {"notes.txt", "game.zip"})},
       R"({"currentVersion":"","latestVersion":"1.0.0","updateAvailable":true,)"
       R"("downloadUrl":"https://dl.test/game.zip","releaseUrl":"https://r.test/v1.0.0"})"},
      {"up to date", "1.0.0", {release("v1.0.0", {"game.zip"}), release("v2.0.0", {"new.zip"})},
       R"({"currentVersion":"1.0.0","latestVersion":"1.0.0","updateAvailable":false,)"
       R"("downloadUrl":"https://dl.test/game.zip","releaseUrl":"https://r.test/v1.0.0"})"},
      {"newer by number, not text", "1.9", {release("v1.10", {"a.zip", "b.zip"})},
       R"({"currentVersion":"1.9","latestVersion":"1.10","updateAvailable":true,)"
       R"("downloadUrl":"https://dl.test/a.zip","releaseUrl":"https://r.test/v1.10"})"},
      {"upper-case ending ignored", "0.9", {release("1.0", {"GAME.ZIP", "game.zip.sha256"})},
       R"({"currentVersion":"0.9","latestVersion":"1.0","updateAvailable":true,)"
       R"("releaseUrl":"https://r.test/1.0"})"},
      {"installed is newer", "2.0", {release("v1.5", {"game.zip"})},
       R"({"currentVersion":"2.0","latestVersion":"1.5","updateAvailable":false,)"
       R"("downloadUrl":"https://dl.test/game.zip","releaseUrl":"https://r.test/v1.5"})"},
      {"no releases", "1.0.0", {},
       R"({"currentVersion":"1.0.0","latestVersion":"","updateAvailable":false})"},
      {"no releases, nothing installed", "", {},
       R"({"currentVersion":"","latestVersion":"","updateAvailable":false})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Json(pickGameUpdate(c.installed, c.releases)).dump(), c.json) << c.name;
  }
}

TEST(LauncherUpdate, TakesTheLastExecutableAndTheLastSignature) {
  struct Case {
    const char* name;
    std::string running;
    std::vector<Release> releases;
    std::string json;
  };
  const Case cases[] = {
      {"last of each kind wins", "1.0.4", {release("v1.1.0", {"a.exe", "a.exe.sig", "b.exe"})},
       R"({"currentVersion":"1.0.4","latestVersion":"1.1.0","updateAvailable":true,)"
       R"("downloadUrl":"https://dl.test/b.exe","signatureUrl":"https://dl.test/a.exe.sig"})"},
      {"upper-case and other endings ignored", "1.0.4",
       {release("v1.0.4", {"A.EXE", "a.exe.sig.txt", "a.exe.SIG", "setup.msi"})},
       R"({"currentVersion":"1.0.4","latestVersion":"1.0.4","updateAvailable":false})"},
      {"no version of its own", "", {release("v0.1", {"l.exe"})},
       R"({"currentVersion":"","latestVersion":"0.1","updateAvailable":true,)"
       R"("downloadUrl":"https://dl.test/l.exe"})"},
      {"no releases", "1.0.4", {},
       R"({"currentVersion":"1.0.4","latestVersion":"","updateAvailable":false})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Json(pickLauncherUpdate(c.running, c.releases)).dump(), c.json) << c.name;
  }
}

TEST(UpdateChecks, CarryTheDigestOfTheChosenAsset) {
  const std::vector<Release> game{release("v2", {"notes.txt", "a.zip", "b.zip"})};
  EXPECT_EQ(pickGameUpdate("1", game).DownloadDigest, "sha256:a.zip");
  const std::vector<Release> launcher{release("v2", {"a.exe", "a.exe.sig", "b.exe"})};
  EXPECT_EQ(pickLauncherUpdate("1", launcher).DownloadDigest, "sha256:b.exe");
  Release withoutDigest = release("v2", {"l.exe"});
  withoutDigest.Assets[0].Digest.clear();
  EXPECT_EQ(pickLauncherUpdate("1", {withoutDigest}).DownloadDigest, "");
}

}  // namespace
}  // namespace quorvalix
