// The launcher's shutdown as a process: a real job runs in the probe (a launcher without its
// window), a real signal arrives in the middle of it, and afterwards the process has exited on its
// own, the temporary folder holds nothing of ours and the install folder is in a state the next
// start can read: not installed, installed as before, or a move that can be finished.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "config/config.hpp"
#include "install/events.hpp"
#include "install/folder_actions.hpp"
#include "platform/launcher_asset.hpp"
#include "selfupdate/events.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/player_profile.hpp"
#include "tests/recording_context.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace quorvalix {
namespace {

// The probe as a child process with its standard output on a pipe.
class Probe {
 public:
  Probe(const std::string& apiBase, const std::string& operation,
        const std::string& argument = "") {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<const char*> argv{QUORVALIX_SHUTDOWN_PROBE, apiBase.c_str(), operation.c_str()};
      if (!argument.empty()) argv.push_back(argument.c_str());
      argv.push_back(nullptr);
      execv(QUORVALIX_SHUTDOWN_PROBE, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(out[1]);
    output_ = fdopen(out[0], "r");
  }
  ~Probe() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
  }

  // Reads lines until one starts with `prefix`; false at the end of the output.
  bool waitForLine(const std::string& prefix) {
    char* line = nullptr;
    std::size_t size = 0;
    bool found = false;
    while (!found && getline(&line, &size, output_) > 0) {
      lines_.push_back(line);
      found = lines_.back().starts_with(prefix);
    }
    free(line);
    return found;
  }

  // Sends `signal` and waits for the exit; the time from the signal to the exit.
  std::chrono::milliseconds signalAndWait(int signal) {
    const auto sent = std::chrono::steady_clock::now();
    kill(pid_, signal);
    int status = 0;
    // A bound on "it exits at all"; the 2 s target is measured and printed, not asserted.
    for (;;) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() - sent > 10s) {
        ADD_FAILURE() << "the probe did not exit within 10 s of the signal";
        return 10s;
      }
      std::this_thread::sleep_for(5ms);
    }
    exited_ = true;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    waitForLine("\x01");  // the rest of the output
    std::printf("[ measured ] exit %lld ms after signal %d\n", static_cast<long long>(took.count()),
                signal);
    return took;
  }

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  FILE* output_ = nullptr;
  std::vector<std::string> lines_;
};

class ShutdownProcess : public ::testing::Test, protected PlayerProfile {
 protected:
  LoopbackServer server;

  void SetUp() override {
    fs::create_directories(game);
    server.answerEndlessly("/endless.zip");
    server.answerEndlessly("/launcher.exe");
    server.answer("/repos/q/launcher/releases", 200,
                  // Named for this build's edition, so that the check offers it.
                  R"([{"tag_name":"v9.0.0","assets":[{"name":"l)" +
                      std::string(platform::launcherAssetNaming().executableSuffix) +
                      R"(","browser_download_url":")" + server.base() +
                      R"(/launcher.exe"},{"name":"l)" +
                      std::string(platform::launcherAssetNaming().signatureSuffix) +
                      R"(",)"
                      R"("browser_download_url":")" +
                      server.base() + R"(/sig"}]}])");
  }

  void publishGame(const std::string& path) {
    server.answer("/repos/q/game/releases", 200,
                  R"([{"tag_name":"v1.2.0","assets":[{"name":"game.zip","browser_download_url":")" +
                      server.base() + path + R"("}]}])");
  }

  void installOldVersion() {
    writeFile(game / "Quorvalix.exe", "old game");
    writeFile(game / "version.txt", "1.0.0");
  }
};

TEST_F(ShutdownProcess, EachStopSignalDuringTheDownloadEndsItAndLeavesTheOldVersion) {
  publishGame("/endless.zip");
  installOldVersion();
  const fs::path staged = game / ".quorvalix-update" / "archive.zip";
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Probe probe(server.base(), "DownloadGame");
    ASSERT_TRUE(probe.waitForLine("event " + std::string(kDownloadProgressEvent)));
    EXPECT_TRUE(fs::exists(staged));  // the archive being written, beside the game
    EXPECT_LT(probe.signalAndWait(signal), 5s);
    EXPECT_TRUE(temporaryFiles().empty());
    // The download never touched the game's files: installed as before.
    EXPECT_EQ(installedGameVersion(), "1.0.0");
    EXPECT_EQ(readFile(game / "Quorvalix.exe"), "old game");
  }
}

TEST_F(ShutdownProcess, AStopDuringUnpackingLeavesTheOldVersionOrTheNewOneWhole) {
  std::vector<ZipItem> items;
  for (int i = 0; i < 3000; ++i)
    items.push_back({"Data/file" + std::to_string(i) + ".rb", std::string(2048, 'd')});
  items.push_back({"Quorvalix.exe", "new game"});
  makeZip(temp.path() / "game.zip", items);
  server.answer("/game.zip", 200, readFile(temp.path() / "game.zip"), "application/zip");
  fs::remove(temp.path() / "game.zip");
  publishGame("/game.zip");
  installOldVersion();

  Probe probe(server.base(), "DownloadGame");
  ASSERT_TRUE(probe.waitForLine(R"(event install:download-progress [{"stage":"extracting")"));
  EXPECT_LT(probe.signalAndWait(SIGTERM), 5s);
  EXPECT_TRUE(temporaryFiles().empty());
  // The files wait in the staging folder until all are there: cut short, the old version is
  // whole; had the unpacking won the race, the new one is.
  const std::string version = installedGameVersion();
  std::printf("[ measured ] the unpacking %s\n",
              version == "1.0.0" ? "was cut short" : "had finished");
  if (version == "1.0.0") {
    EXPECT_EQ(readFile(game / "Quorvalix.exe"), "old game");
    EXPECT_FALSE(fs::exists(game / "Data"));
  } else {
    EXPECT_EQ(version, "1.2.0");
    EXPECT_EQ(readFile(game / "Quorvalix.exe"), "new game");
    EXPECT_TRUE(fs::exists(game / "Data" / "file2999.rb"));
  }
}

TEST_F(ShutdownProcess, AStopDuringAMoveAcrossFileSystemsLeavesItResumable) {
  TempFolder shm("/dev/shm");
  const fs::path from = shm.path() / "Game";
  fs::create_directories(from);
  saveConfig(from.string());
  for (int i = 0; i < 400; ++i)
    writeFile(from / ("file" + std::to_string(i)), std::string(65536, 'm'));
  writeFile(from / "Quorvalix.exe", "game");
  writeFile(from / "version.txt", "1.2.0");
  const fs::path target = temp.path() / "Moved";

  Probe probe(server.base(), "MoveInstallDir", target.string());
  ASSERT_TRUE(probe.waitForLine("event " + std::string(kMigrationProgressEvent)));
  EXPECT_LT(probe.signalAndWait(SIGTERM), 5s);
  EXPECT_TRUE(temporaryFiles().empty());

  const bool cutShort = loadConfig() == from.string();
  std::printf("[ measured ] the move %s\n", cutShort ? "was cut short" : "had finished");
  if (cutShort) {
    // Stopped half way: the old folder no longer counts as installed, and calling the move again
    // finishes it.
    EXPECT_EQ(installedGameVersion(), "");
    EXPECT_TRUE(fs::exists(target / ".quorvalix-move"));
    RecordingContext events;
    moveInstallDir(events, target.string());
  }
  EXPECT_EQ(loadConfig(), target.string());
  EXPECT_EQ(installedGameVersion(), "1.2.0");
  EXPECT_EQ(filesIn(target).size(), 402u);
  EXPECT_FALSE(fs::exists(from));
}

TEST_F(ShutdownProcess, AStopDuringTheLauncherUpdateDownloadRemovesTheFileAndDoesNotQuitForIt) {
  Probe probe(server.base(), "UpdateLauncher");
  ASSERT_TRUE(probe.waitForLine("event " + std::string(kLauncherUpdateProgressEvent)));
  ASSERT_EQ(temporaryFiles().size(), 1u);
  EXPECT_LT(probe.signalAndWait(SIGTERM), 5s);
  EXPECT_TRUE(temporaryFiles().empty());
  for (const std::string& line : probe.lines()) EXPECT_NE(line, "quit\n");
}

}  // namespace
}  // namespace quorvalix
