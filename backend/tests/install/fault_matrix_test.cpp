// Real faults against the player's files: a full disk, a killed process, files the launcher may not
// read or remove, and a misbehaving network. Around each, every file of the old and the new folder
// is listed with its hash: each of the player's files is in one of them, unchanged, nothing else
// (no cut-off copy, no temporary file) is left, the error is clear, and calling again completes or
// fails the same way. The cases that need a file system of their own or another user run as root
// only (as in CI) and say so when skipped.
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "install/events.hpp"
#include "config/config.hpp"
#include "install/archive.hpp"
#include "install/download_game.hpp"
#include "install/folder_actions.hpp"
#include "net/download.hpp"
#include "tests/error_of.hpp"
#include "tests/install/zip_builder.hpp"
#include "tests/recording_context.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/small_file_system.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

constexpr uid_t kNobody = 65534;

// Relative path to a hash of the bytes (FNV-1a), for every file below `folder`.
using Listing = std::map<std::string, std::uint64_t>;
Listing listFiles(const fs::path& folder) {
  Listing listing;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return listing;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_regular_file()) continue;
    std::uint64_t hash = 14695981039346656037u;
    for (const unsigned char c : readFile(it->path())) hash = (hash ^ c) * 1099511628211u;
    listing[it->path().lexically_relative(folder).string()] = hash;
  }
  return listing;
}

// Every file of `before` is in `oldNow` or `newNow` with its hash, and every file there is one of
// the player's, unchanged (or one of `extra`, the launcher's own marker files).
void expectNothingLost(const Listing& before, const Listing& oldNow, const Listing& newNow,
                       const std::vector<std::string>& extra = {}) {
  for (const auto& [path, hash] : before) {
    const auto o = oldNow.find(path), n = newNow.find(path);
    EXPECT_TRUE((o != oldNow.end() && o->second == hash) ||
                (n != newNow.end() && n->second == hash))
        << "lost or changed: " << path;
  }
  for (const Listing* now : {&oldNow, &newNow}) {
    for (const auto& [path, hash] : *now) {
      if (std::find(extra.begin(), extra.end(), path) != extra.end()) continue;
      const auto b = before.find(path);
      EXPECT_TRUE(b != before.end() && b->second == hash) << "left behind: " << path;
    }
  }
}

struct Sink : EventSink {
  std::function<void(std::size_t)> afterEvent;
  std::size_t count = 0;
  void emit(std::string_view, Json::array_t) override {
    if (afterEvent) afterEvent(++count);
  }
};

// Runs `work` in a child process (as `uid` when given) and returns the error text it ended with,
// "(no error)", or "(killed)" when it was killed.
std::string inChild(const std::function<void()>& work, std::optional<uid_t> uid = std::nullopt) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (uid && (setgroups(0, nullptr) != 0 || setgid(*uid) != 0 || setuid(*uid) != 0)) _exit(3);
    const std::string error = errorOf(work);
    (void)!write(pipeFds[1], error.data(), error.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "(killed)";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return text;
}

// A loopback HTTP server that answers each request with exactly the bytes `serve` returns (it may
// also stall or close early itself), then closes the connection.
class RawServer {
 public:
  std::function<std::string(const std::string& request, int connection)> serve;

  RawServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~RawServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void run() {
    for (;;) {
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, n);
      }
      const std::string answer = serve(request, connection);
      (void)!send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

std::string ok(const std::string& body, const std::string& type = "application/zip") {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

std::string releaseList(const std::string& base) {
  return ok(R"([{"tag_name":"v1.3.0","assets":[{"name":"game.zip","browser_download_url":")" +
                base + R"(/game.zip"}]}])",
            "application/json");
}

class FaultMatrix : public ::testing::Test {
 protected:
  TempFolder temp;
  ScopedVariable home{"HOME", temp.path().string()};
  ScopedVariable config{"XDG_CONFIG_HOME", (temp.path() / "config").string()};
  ScopedVariable tmp{"TMPDIR", (temp.path() / "tmp").string()};
  fs::path game = temp.path() / "Games" / "Quorvalix";

  void SetUp() override {
    fs::create_directories(temp.path() / "tmp");
    fs::create_directories(game);
    saveConfig(game.string());
  }

  // An installation of about 800 KiB that no small file system below holds whole.
  void install() {
    writeFile(game / "Quorvalix.exe", noise(300'000, 1));
    writeFile(game / "version.txt", "1.2.0");
    fs::create_directories(game / "Data");
    writeFile(game / "Data" / "a.bin", noise(250'000, 2));
    writeFile(game / "Data" / "b.bin", noise(250'000, 3));
    fs::create_directories(game / "Saves");
    writeFile(game / "Saves" / "slot1.sav", "hero at level 12");
    fs::permissions(game / "Quorvalix.exe", fs::perms(0755));
  }
};

// The room is checked before the move starts; here another program fills the disk once the move
// is under way.
TEST_F(FaultMatrix, ADiskFillingUpDuringAMoveLosesNothingAndTheMoveFinishesOnceThereIsRoom) {
  SmallFileSystem small(temp.path() / "small", "24m");
  REQUIRE_ROOT_MOUNT(small);
  install();
  const Listing before = listFiles(game);
  const fs::path target = temp.path() / "small" / "Game";
  const fs::path filler = temp.path() / "small" / "filler";
  Sink sink;
  sink.afterEvent = [&](std::size_t n) {
    if (n == 1) fillUp(filler);
  };
  std::string error = errorOf([&] { moveInstallDir(sink, target.string()); });
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  expectNothingLost(before, listFiles(game), listFiles(target), {".quorvalix-move"});
  EXPECT_EQ(loadConfig(), game.string());
  // Again, with the disk still full: refused before anything moves.
  sink.afterEvent = nullptr;
  sink.count = 0;
  const Listing afterFailure = listFiles(target);
  error = errorOf([&] { moveInstallDir(sink, target.string()); });
  EXPECT_TRUE(error.starts_with("not enough disk space: ")) << error;
  EXPECT_EQ(sink.count, 0u);
  EXPECT_EQ(listFiles(target), afterFailure);

  fs::remove(filler);
  moveInstallDir(sink, target.string());
  expectNothingLost(before, {}, listFiles(target));
  EXPECT_EQ(listFiles(target).size(), before.size());
  EXPECT_FALSE(fs::exists(game));
  EXPECT_EQ(loadConfig(), target.string());
  EXPECT_EQ(fs::status(target / "Quorvalix.exe").permissions() & fs::perms::all, fs::perms(0755));
}

// SIGKILL after a number of files moved (on one file system and across two), and in the middle of
// copying a large file (when the copy passes 1 MiB, through the file size limit's signal); the move
// called again finishes it.
TEST_F(FaultMatrix, AMoveKilledAtAnyPointIsFinishedByCallingItAgain) {
  TempFolder other("/dev/shm");
  struct Case {
    std::string name;
    fs::path target;
    std::size_t killAfter;  // files moved; 0: while the large file is being copied
  };
  const Case cases[] = {{"same file system, after 1", temp.path() / "T1", 1},
                        {"same file system, after 4", temp.path() / "T2", 4},
                        {"across file systems, after 2", other.path() / "T3", 2},
                        {"across file systems, inside a copy", other.path() / "T4", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game);
    fs::create_directories(game);
    saveConfig(game.string());
    install();
    writeFile(game / "Data" / "large.bin", noise(c.killAfter == 0 ? 3'000'000 : 10, 4));
    const Listing before = listFiles(game);

    const std::string outcome = inChild([&] {
      Sink sink;
      if (c.killAfter > 0) {
        sink.afterEvent = [&](std::size_t n) {
          if (n == c.killAfter) kill(getpid(), SIGKILL);
        };
      } else {
        signal(
            SIGXFSZ, +[](int) { kill(getpid(), SIGKILL); });
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      moveInstallDir(sink, c.target.string());
    });
    EXPECT_EQ(outcome, "(killed)");
    EXPECT_EQ(loadConfig(), game.string());
    expectNothingLost(before, listFiles(game), listFiles(c.target),
                      {".quorvalix-move", "Data/large.bin.quorvalix-partial"});

    Sink sink;
    moveInstallDir(sink, c.target.string());
    expectNothingLost(before, {}, listFiles(c.target));
    EXPECT_EQ(listFiles(c.target).size(), before.size());
    EXPECT_FALSE(fs::exists(game));
    EXPECT_EQ(loadConfig(), c.target.string());
  }
}

// As an unprivileged user: a file the launcher may not read (moving it across file systems needs a
// copy) and a folder whose files it may not remove (uninstalling).
TEST_F(FaultMatrix, FilesTheLauncherMayNotReadOrRemove) {
  SmallFileSystem other(temp.path() / "other", "32m");  // room for the move and its margin
  REQUIRE_ROOT_MOUNT(other);
  install();
  fs::permissions(temp.path(), fs::perms(0755));
  for (const fs::path& p : {temp.path() / "Games", temp.path() / "other", temp.path() / "config"}) {
    ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
  }
  for (const auto& entry : fs::recursive_directory_iterator(temp.path() / "Games")) {
    ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  for (const auto& entry : fs::recursive_directory_iterator(temp.path() / "config")) {
    ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  fs::permissions(game / "Data" / "b.bin", fs::perms::none);
  const Listing before = listFiles(game);  // read as root
  const fs::path target = temp.path() / "other" / "Game";

  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string error = inChild(
        [&] {
          Sink sink;
          moveInstallDir(sink, target.string());
        },
        kNobody);
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_NE(error.find("b.bin"), std::string::npos) << error;
    expectNothingLost(before, listFiles(game), listFiles(target), {".quorvalix-move"});
    EXPECT_EQ(loadConfig(), game.string());
  }

  // Uninstalling with a folder whose entries may not be removed: the saves stay, the error names
  // the folder, and calling again fails the same way. The failed moves took the version marker to
  // the target; without it the folder holds no installation, so it is put back.
  writeFile(game / "version.txt", "1.2.0");
  fs::permissions(game / "Data" / "b.bin", fs::perms(0644));
  fs::permissions(game / "Data", fs::perms(0555));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string error = inChild([] { uninstallGame(); }, kNobody);
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_NE(error.find("Data"), std::string::npos) << error;
    EXPECT_EQ(readFile(game / "Saves" / "slot1.sav"), "hero at level 12");
    EXPECT_TRUE(fs::exists(game / "Data" / "b.bin"));
  }
  fs::permissions(game / "Data", fs::perms(0755));
}

// As an unprivileged user, on one file system: a folder whose files the launcher may not rename or
// remove. They are copied instead; the move completes, and the copies it could not remove stay in
// the old folder rather than being lost.
TEST_F(FaultMatrix, AMoveOnOneFileSystemCopiesWhatItMayNotRenameAndLosesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user (CI runs as root)";
  install();
  fs::permissions(temp.path(), fs::perms(0755));
  for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
    ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  fs::permissions(game / "Data", fs::perms(0555));
  const Listing before = listFiles(game);
  const fs::path target = temp.path() / "Games" / "Moved";

  EXPECT_EQ(inChild(
                [&] {
                  Sink sink;
                  moveInstallDir(sink, target.string());
                },
                kNobody),
            "(no error)");
  EXPECT_EQ(listFiles(target), before);
  EXPECT_EQ(listFiles(game), (Listing{{"Data/a.bin", before.at("Data/a.bin")},
                                      {"Data/b.bin", before.at("Data/b.bin")}}));
  EXPECT_EQ(loadConfig(), target.string());
  fs::permissions(game / "Data", fs::perms(0755));
}

TEST_F(FaultMatrix, ADiskFillingUpDuringTheDownloadOrTheUnpackingLeavesTheFolderAsItWas) {
  SmallFileSystem small(temp.path() / "small", "400k");
  REQUIRE_ROOT_MOUNT(small);
  const fs::path zip = temp.path() / "game.zip";
  makeZip(zip, {{"Quorvalix.exe", noise(300'000, 5), 0100755, false},
                {"Data/a.bin", noise(300'000, 6), std::nullopt, false},
                {"Saves/", ""}});
  RawServer server;
  server.serve = [&, archive = readFile(zip)](const std::string& request, int) {
    return request.starts_with("GET /repos/") ? releaseList(server.base()) : ok(archive);
  };
  const std::string base = server.base();

  RecordingContext events;
  // The archive waits in the install folder's own file system, then its files beside it.
  struct Case {
    std::string name, size, error;
  };
  const Case cases[] = {
      {"the download", "400k", "No space left on device"},
      // The archive fits; its files are refused before any is written, the archive kept.
      {"the unpacking", "1m", "not enough disk space"},
  };
  const fs::path installDir = temp.path() / "small" / "Game";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    small.resize(c.size);
    fs::create_directories(installDir / "Saves");
    writeFile(installDir / "Saves" / "slot1.sav", "hero at level 12");
    saveConfig(installDir.string());
    const Listing before = listFiles(installDir);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string error = errorOf([&] { downloadGame(events, base, "q/game"); });
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      // Nothing of the game is put in place until all of it is there: the player's own files
      // are untouched and no version is recorded.
      const Listing after = listFiles(installDir);
      EXPECT_EQ(after.at("Saves/slot1.sav"), before.at("Saves/slot1.sav"));
      EXPECT_FALSE(after.contains("version.txt"));
      EXPECT_FALSE(after.contains("Quorvalix.exe"));
    }
    small.resize("40m");  // room for the files and the check's margin
    downloadGame(events, base, "q/game");
    EXPECT_EQ(readFile(installDir / "version.txt"), "1.3.0");
    EXPECT_EQ(readFile(installDir / "Saves" / "slot1.sav"), "hero at level 12");
    EXPECT_FALSE(fs::exists(installDir / ".quorvalix-update"));
    fs::remove_all(installDir);
  }
}

}  // namespace
}  // namespace quorvalix

namespace quorvalix {
namespace {

// The network misbehaving while the game archive downloads: the folder keeps the player's files,
// nothing is left in the temporary folder, the error is clear, and a good answer then installs.
TEST_F(FaultMatrix, ANetworkFaultDuringTheDownloadLeavesTheFolderAsItWas) {
  const fs::path zip = temp.path() / "game.zip";
  makeZip(zip, {{"Quorvalix.exe", noise(200'000, 7), 0100755, false}, {"Data/a.bin", "a"}});
  const std::string archive = readFile(zip);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) +
                           "\r\nConnection: close\r\n\r\n";
  std::string fault;  // what the archive's address answers
  RawServer server;
  server.serve = [&](const std::string& request, int) -> std::string {
    if (request.starts_with("GET /repos/")) return releaseList(server.base());
    if (request.starts_with("GET /loop")) {
      return "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n";
    }
    return fault;
  };
  struct Case {
    std::string name, answer, error;
  };
  const Case cases[] = {
      // libcurl takes a head cut short as an empty answer: the archive is then unreadable.
      {"cut in the head", head.substr(0, 20), "Not a zip archive"},
      {"cut after the head", head, "transfer closed with"},
      {"cut after one byte", head + archive.substr(0, 1), "transfer closed with"},
      {"cut half way", head + archive.substr(0, archive.size() / 2), "transfer closed with"},
      {"cut one byte short", head + archive.substr(0, archive.size() - 1), "transfer closed with"},
      {"an HTML page instead of the archive",
       ok("<html><body>Service unavailable</body></html>", "text/html"), "Not a zip archive"},
      {"a redirect loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n",
       "redirect"},
  };
  install();
  const Listing before = listFiles(game);
  RecordingContext events;
  // Every try is resumed as in a real run, without the real pauses between them.
  net::ResumePolicy quick;
  quick.pauses.assign(quick.pauses.size(), std::chrono::milliseconds(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fault = c.answer;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string error =
          errorOf([&] { downloadGame(events, server.base(), "q/game", {}, quick); });
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      // The game as it was; beside it at most the bytes received so far, for the next try.
      Listing after = listFiles(game);
      std::erase_if(after,
                    [](const auto& file) { return file.first.starts_with(".quorvalix-update/"); });
      EXPECT_EQ(after, before);
      const fs::path staged = game / ".quorvalix-update" / "archive.zip";
      if (fs::exists(staged)) EXPECT_TRUE(archive.starts_with(readFile(staged)));
      EXPECT_TRUE(filesIn(temp.path() / "tmp").empty());
    }
  }

  // More bytes than announced: the announced ones are the archive, the rest is not read.
  fault = head + archive + std::string(5000, 'x');
  downloadGame(events, server.base(), "q/game");
  EXPECT_EQ(readFile(game / "version.txt"), "1.3.0");
  EXPECT_EQ(readFile(game / "Saves" / "slot1.sav"), "hero at level 12");
  EXPECT_TRUE(filesIn(temp.path() / "tmp").empty());
  EXPECT_FALSE(fs::exists(game / ".quorvalix-update"));
}

// A server that stops sending: the download ends at its time limit with the transport's error.
TEST(NetworkFaults, AStalledAnswerEndsAtTheTimeLimit) {
  std::atomic<bool> released = false;
  RawServer server;
  server.serve = [&](const std::string&, int connection) -> std::string {
    const std::string start =
        "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x');
    (void)!send(connection, start.data(), start.size(), MSG_NOSIGNAL);
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return "";
  };
  std::string received;
  const std::string error = errorOf([&] {
    net::download({.url = server.base() + "/game.zip",
                   .write = [&](std::string_view block) { received += block; },
                   .progress = [](std::int64_t) {},
                   .timeLimit = std::chrono::seconds(2)});
  });
  released = true;
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
  EXPECT_EQ(received, std::string(1000, 'x'));
}

}  // namespace
}  // namespace quorvalix
