// Updates and repairs that fetch only what changed, from a host that serves ranges as the real
// one does, and fall back to the whole archive whenever a part cannot be trusted; a stop before
// the commit leaves the installed version whole, and the next try reuses what was fetched.
#include "install/archive_update.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <stop_token>
#include <thread>

#include "install/download_game.hpp"
#include "install/files_record.hpp"
#include "install/game_files.hpp"
#include "install/staging.hpp"
#include "install/zip_directory.hpp"
#include "tests/error_of.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/net/range_host.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// A game of 60 files of 20 kB (incompressible, stored and deflated alike); version 2 changes
// two of them, adds one and drops one.
std::vector<ZipItem> gameFiles(int version) {
  // Both versions share every name but the last one. Equal noise arguments stand for unchanged
  // content, so version 2 differs from version 1 only where the code below says so.
  std::vector<ZipItem> items{{"Quorvalix.exe", noise(30'000, 1), 0100755}, {"Data/", ""}};
  for (int i = 0; i < 60; ++i) {
    // The extra 1000 gives parts 17 and 41 the arguments 1117 and 1141 in version 2, clear of the
    // 100 to 159 that the unchanged parts use. Both indexes are odd, so both changed parts are
    // stored, not deflated, and keep their 20,000 bytes in the archive.
    const bool changed = version == 2 && (i == 17 || i == 41);
    items.push_back({"Data/part-" + std::to_string(i) + ".pak",
                     noise(20'000, 100 + i + (changed ? 1000 : 0)), std::nullopt, i % 2 == 0});
  }
  // One name per version, so going from 1 to 2 has to remove a file as well as add one.
  items.push_back({version == 1 ? "Data/only-in-one.txt" : "Data/only-in-two.txt",
                   "version " + std::to_string(version)});
  return items;
}

// Each test publishes an archive on `host`, installs it into the profile's `game` folder, then
// judges the result twice: by the folder's content and by the bytes the host had to send. Content
// alone would not show that too much was fetched.
class ArchiveUpdate : public ::testing::Test, protected PlayerProfile {
 protected:
  RangeHost host;
  std::string v1, v2;
  // Filled only through report(), so back() is the last plan of the latest install(); direct calls
  // of installArchive and repairGameFiles add nothing here.
  std::vector<DownloadPlan> plans;

  void SetUp() override {
    makeZip(temp.path() / "v1.zip", gameFiles(1));
    makeZip(temp.path() / "v2.zip", gameFiles(2));
    v1 = readFile(temp.path() / "v1.zip");
    v2 = readFile(temp.path() / "v2.zip");
  }

  ArchiveUpdateReport report() {
    return {.progress = {}, .planned = [this](const DownloadPlan& plan) { plans.push_back(plan); }};
  }

  // Publishes first, because the size handed to installArchive must be that of the archive the
  // host is serving. The default token has no stop source behind it, so such a run cannot be
  // stopped.
  void install(const std::string& archive, const std::string& version, std::stop_token stop = {}) {
    host.publish(archive);
    installArchive(game, {host.url(), "", static_cast<std::int64_t>(archive.size())}, version,
                   report(), std::move(stop));
  }

  // The folder holds `version` exactly as its archive has it.
  void expectInstalled(const std::string& version, const std::string& archive) {
    EXPECT_EQ(readFile(game / "version.txt"), version);
    // Checking the folder against its manifest is not enough, since an old manifest agrees with
    // old files. Unpacking the archive separately below ties both the manifest and the bytes to
    // the wanted version. Files the archive lacks are not looked for, so tests check removed files
    // themselves.
    const GameFilesReport check = verifyFolder(game);
    EXPECT_TRUE(check.hasManifest);
    EXPECT_TRUE(check.missing.empty() && check.changed.empty());
    writeFile(temp.path() / "expected.zip", archive);
    const std::vector<ArchivedFile> expected = extractZipWithProgress(
        temp.path() / "expected.zip", temp.path() / "expected", [](std::int64_t) {});
    EXPECT_EQ(readFilesManifest(game), expected);
    for (const ArchivedFile& file : expected) {
      EXPECT_EQ(readFile(game / fs::path(file.path)),
                readFile(temp.path() / "expected" / fs::path(file.path)))
          << file.path;
    }
    // A test may call this for several versions; leftovers would mix with the next archive's
    // reference files.
    fs::remove_all(temp.path() / "expected");
  }

  // The bytes of the entries of `archive` at `paths`: local header, data, descriptor.
  static std::uint64_t extentBytes(const std::string& archive,
                                   const std::vector<std::string>& paths) {
    const ZipDirectory directory = readZipDirectory(archive.size(), archive, {});
    std::uint64_t total = 0;
    for (const ZipDirectoryEntry& entry : directory.entries) {
      if (std::find(paths.begin(), paths.end(), entry.name) == paths.end()) continue;
      // An entry ends where the nearest later local header starts, or at the directory if it is
      // the last. With headers at 0, 400 and 900 and the directory at 1500, the entry at 400 takes
      // 500 bytes and the one at 900 takes 600. A path the archive lacks adds nothing.
      std::uint64_t end = directory.offset;
      for (const ZipDirectoryEntry& other : directory.entries) {
        if (other.localHeaderOffset > entry.localHeaderOffset)
          end = std::min(end, other.localHeaderOffset);
      }
      total += end - entry.localHeaderOffset;
    }
    return total;
  }
};

TEST_F(ArchiveUpdate, AnUpdateFetchesOnlyTheChangedEntriesAndLeavesTheRestUntouched) {
  install(v1, "1.0.0");
  EXPECT_FALSE(plans.back().delta);  // nothing installed: the whole archive
  fs::create_directories(game / "Saves");
  writeFile(game / "Saves" / "slot1.sav", "the player's");
  // Set an hour back so that rewriting the file, even with the same bytes, would show in its time.
  const auto untouched = fs::last_write_time(game / "Data" / "part-3.pak") - std::chrono::hours(1);
  fs::last_write_time(game / "Data" / "part-3.pak", untouched);
  // Drops the first, whole download from the count, so the limit below applies to the update
  // alone.
  host.resetCounts();

  install(v2, "2.0.0");
  expectInstalled("2.0.0", v2);
  ASSERT_TRUE(plans.back().delta);
  EXPECT_EQ(plans.back().archiveBytes, static_cast<std::int64_t>(v2.size()));
  const std::uint64_t changed =
      extentBytes(v2, {"Data/part-17.pak", "Data/part-41.pak", "Data/only-in-two.txt"});
  const ZipDirectory directory = readZipDirectory(v2.size(), v2, {});
  // The changed entries take a little over 40 kB of some 1.23 MB. With 5% on top and 64 KiB of
  // slack the limit is about 108 kB plus the directory, far below a whole download.
  EXPECT_LE(host.bytesSent(), changed * 105 / 100 + directory.size + 64 * 1024);
  EXPECT_FALSE(fs::exists(game / "Data" / "only-in-one.txt"));
  EXPECT_EQ(fs::last_write_time(game / "Data" / "part-3.pak"), untouched);
  EXPECT_EQ(readFile(game / "Saves" / "slot1.sav"), "the player's");
  EXPECT_FALSE(fs::exists(stagingFolder(game)));
  EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ArchiveUpdate, ARepairFetchesTheDamagedEntryAlone) {
  // The repair is given only the host's base and a repository name, no archive address, so this
  // release list has to lead it to the archive.
  host.publishReleases(R"([{"tag_name":"v1.0.0","assets":[{"name":"game.zip","size":)" +
                       std::to_string(v1.size()) + R"(,"browser_download_url":")" + host.url() +
                       R"("}]}])");
  install(v1, "1.0.0");
  writeFile(game / "Data" / "part-8.pak", "damaged");
  // From here the count holds only what the repair fetches.
  host.resetCounts();
  RecordingContext events;
  const GameFilesReport after = repairGameFiles(events, host.base(), "q/game");
  EXPECT_TRUE(after.missing.empty() && after.changed.empty());
  expectInstalled("1.0.0", v1);
  const ZipDirectory directory = readZipDirectory(v1.size(), v1, {});
  EXPECT_LE(host.bytesSent(), extentBytes(v1, {"Data/part-8.pak"}) + directory.size + 64 * 1024);
  ASSERT_FALSE(events.eventsNamed(kDownloadPlanEvent).empty());
  EXPECT_TRUE(events.eventsNamed(kDownloadPlanEvent).back().at(0).at("delta").get<bool>());
}

TEST_F(ArchiveUpdate, EveryAnswerADeltaCannotTrustEndsInAWholeDownloadThatInstalls) {
  const RangeHost::Fault faults[] = {RangeHost::Fault::wholeForRanges, RangeHost::Fault::otherRange,
                                     RangeHost::Fault::changedTag};
  for (const RangeHost::Fault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    // Without this the second and third fault would start from the 2.0.0 that the previous round
    // installed.
    fs::remove_all(game);
    install(v1, "1.0.0");
    // Set before install() publishes v2, so the test relies on publish() leaving the fault in
    // place.
    host.fail(fault);
    install(v2, "2.0.0");
    // Cleared so that the next round's install of v1 meets a host that answers properly.
    host.fail(RangeHost::Fault::none);
    expectInstalled("2.0.0", v2);
    EXPECT_FALSE(plans.back().delta);
  }
  // Most of the archive changed: the whole of it costs less.
  fs::remove_all(game);
  std::vector<ZipItem> other = gameFiles(2);
  // One more byte in each file is enough to change its checksum, which leaves next to nothing of
  // v1 to reuse.
  for (ZipItem& item : other) item.content += "!";
  makeZip(temp.path() / "v3.zip", other);
  install(v1, "1.0.0");
  install(readFile(temp.path() / "v3.zip"), "3.0.0");
  expectInstalled("3.0.0", readFile(temp.path() / "v3.zip"));
  EXPECT_FALSE(plans.back().delta);
}

TEST_F(ArchiveUpdate, AStopBeforeTheCommitLeavesTheOldVersionAndTheNextTryReusesWhatWasFetched) {
  install(v1, "1.0.0");
  // The bytes one of the changed entries takes: the stop comes once the first one is in.
  std::stop_source stop;
  host.resetCounts();
  // Measured ahead of the run as the allowance for one span fetched a second time.
  const std::uint64_t first = extentBytes(v2, {"Data/part-17.pak"});
  host.publish(v2);
  const std::string error = errorOf([&] {
    installArchive(game, {host.url(), "", static_cast<std::int64_t>(v2.size())}, "2.0.0",
                   {.progress =
                        [&](std::string_view stage, std::int64_t percent) {
                          // Tied to the download stage, so the stop arrives before the commit.
                          // Later reports may ask again; repeated requests have no effect.
                          if (stage == "downloading" && percent >= 30) stop.request_stop();
                        },
                    .planned = {}},
                   stop.get_token());
  });
  EXPECT_NE(error, "(no error)");
  expectInstalled("1.0.0", v1);
  EXPECT_TRUE(fs::exists(stagingFolder(game)));
  // Read before the reset below, because the limit covers both tries together.
  const std::uint64_t before = host.bytesSent();

  host.resetCounts();
  install(v2, "2.0.0");
  expectInstalled("2.0.0", v2);
  // Together no more than once the changed entries, one span again and the directory twice.
  const std::uint64_t changed =
      extentBytes(v2, {"Data/part-17.pak", "Data/part-41.pak", "Data/only-in-two.txt"});
  const ZipDirectory directory = readZipDirectory(v2.size(), v2, {});
  // With entries of about 20 kB this allows some 60 kB for both tries, plus one directory and 64
  // KiB for each of them.
  EXPECT_LE(before + host.bytesSent(), changed + first + 2 * (directory.size + 64 * 1024));
}

TEST_F(ArchiveUpdate, AWholeDownloadCutShortGoesOnFromTheBytesOnDiskAtTheNextTry) {
  std::stop_source stop;
  host.publish(v1);
  const std::string error = errorOf([&] {
    installArchive(game, {host.url(), "", static_cast<std::int64_t>(v1.size())}, "1.0.0",
                   {.progress =
                        [&](std::string_view stage, std::int64_t percent) {
                          // Nothing is installed yet, so this is a whole download, and the stop
                          // falls about halfway through the archive.
                          if (stage == "downloading" && percent >= 50) stop.request_stop();
                        },
                    .planned = {}},
                   stop.get_token());
  });
  EXPECT_NE(error, "(no error)");
  EXPECT_FALSE(fs::exists(game / "version.txt"));  // a first install cut short: not installed
  const std::uint64_t kept = fs::file_size(stagingFolder(game) / "archive.zip");
  EXPECT_GE(kept, v1.size() / 2);
  EXPECT_TRUE(temporaryFiles().empty());

  host.resetCounts();
  install(v1, "1.0.0");
  expectInstalled("1.0.0", v1);
  // Exact, with no slack: the second try may ask for the missing tail and nothing else. Had 600 of
  // 1000 bytes been kept, it would have to send 400.
  EXPECT_EQ(host.bytesSent(), v1.size() - kept);
  EXPECT_FALSE(fs::exists(stagingFolder(game)));
}

// Killed at any point, an update leaves one version whole: the old one, or (once the next start
// completes its journal) the new one, never a mix; and the next try fetches at most one span again.
TEST_F(ArchiveUpdate, AKillAtAnyPointLeavesOneVersionWholeAndTheNextTryFetchesAtMostOneSpanAgain) {
  // Version 3 changes every fifth file: a dozen spans of one entry each.
  std::vector<ZipItem> items = gameFiles(1);
  std::vector<std::string> changedPaths;
  // Starts at part-0, after the executable and the folder entry, and reaches part-55 and the text
  // file: 13 entries with four unchanged ones between neighbours. Sizes and names stay the same,
  // so only the content tells the versions apart.
  for (std::size_t i = 2; i < items.size(); i += 5) {
    items[i].content = noise(items[i].content.size(), 5000 + i);
    changedPaths.push_back(items[i].name);
  }
  makeZip(temp.path() / "v3.zip", items);
  const std::string v3 = readFile(temp.path() / "v3.zip");
  std::uint64_t largestSpan = 0;
  for (const std::string& path : changedPaths)
    largestSpan = std::max(largestSpan, extentBytes(v3, {path}));
  const ZipDirectory directory = readZipDirectory(v3.size(), v3, {});

  // Whether the folder is exactly `version` as `archive` has it, and the player's file is there.
  const fs::path saved = temp.path() / "saved";
  // Returns a bool where expectInstalled records failures, because after a kill either version is
  // acceptable and the first one tried may rightly not match.
  const auto holds = [&](const std::string& version, const std::string& archive) {
    if (readFile(game / "Saves" / "slot1.sav") != "the player's") return false;
    std::error_code ec;
    if (!fs::exists(game / "version.txt", ec) || readFile(game / "version.txt") != version)
      return false;
    writeFile(temp.path() / "expected.zip", archive);
    // Cleared before use and not after, since the early returns below would skip a cleanup at the
    // end.
    fs::remove_all(temp.path() / "expected");
    const auto expected = extractZipWithProgress(temp.path() / "expected.zip",
                                                 temp.path() / "expected", [](std::int64_t) {});
    const GameFilesReport check = verifyFolder(game);
    if (readFilesManifest(game) != expected || !check.missing.empty() || !check.changed.empty())
      return false;
    for (const ArchivedFile& file : expected) {
      if (readFile(game / fs::path(file.path)) !=
          readFile(temp.path() / "expected" / fs::path(file.path))) {
        return false;
      }
    }
    return true;
  };

  install(v1, "1.0.0");
  fs::create_directories(game / "Saves");
  writeFile(game / "Saves" / "slot1.sav", "the player's");
  // Taken while the folder holds 1.0.0, so that each round can start from the same state without
  // installing it again.
  fs::copy(game, saved, fs::copy_options::recursive);
  host.resetCounts();
  install(v3, "3.0.0");
  // What an uninterrupted delta costs, the base of the limit for the killed runs.
  const std::uint64_t clean = host.bytesSent();

  struct Mode {
    const char* name;
    RangeHost::Fault fault;
    int stepMs;
  } modes[] = {{"delta", RangeHost::Fault::none, 25},
               {"whole", RangeHost::Fault::wholeForRanges, 10}};
  // A fixed seed gives the same kill times on each run of the test.
  std::mt19937 random(31);
  // Slower answers stretch the download, so that the kill times spread over it.
  host.delayAnswers(std::chrono::milliseconds(15));
  for (const Mode& mode : modes) {
    for (int point = 0; point < 14; ++point) {
      // One moment at random inside each step: for the delta, point 3 falls between 75 and 99 ms,
      // and the 14 points cover 0 to 349 ms; for the whole download they cover 0 to 139 ms.
      const int afterMs = point * mode.stepMs + static_cast<int>(random() % mode.stepMs);
      SCOPED_TRACE(std::string(mode.name) + ", killed after " + std::to_string(afterMs) + " ms");
      fs::remove_all(game);
      fs::copy(saved, game, fs::copy_options::recursive);
      host.publish(v3);
      host.fail(mode.fault);
      // Reset before the fork, so the count includes what the killed child fetched as well as the
      // try after it.
      host.resetCounts();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The child must never return into the test runner: each way out is _exit, which also
        // skips the exit handlers and destructors inherited from the parent.
        try {
          installArchive(game, {host.url(), "", static_cast<std::int64_t>(v3.size())}, "3.0.0", {});
          _exit(0);
        } catch (...) {
          _exit(1);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
      // A child that has already finished stays a zombie until waitpid, so its id cannot have
      // passed to another process. Waiting also ensures it no longer writes to the folder when the
      // commit is completed.
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);

      completeInterruptedCommit(game);  // what the next start of the launcher does first
      const bool old = holds("1.0.0", v1);
      const bool fresh = !old && holds("3.0.0", v3);
      EXPECT_TRUE(old || fresh);

      install(v3, "3.0.0");
      EXPECT_TRUE(holds("3.0.0", v3));
      EXPECT_FALSE(fs::exists(stagingFolder(game)));
      // Only the delta has a byte limit; in the other mode the host answers ranges with the whole
      // archive. The allowance over a clean run is one span, one more directory and 64 KiB.
      if (mode.fault == RangeHost::Fault::none) {
        EXPECT_LE(host.bytesSent(), clean + largestSpan + 64 * 1024 + directory.size);
      }
    }
  }
}

}  // namespace
}  // namespace quorvalix
