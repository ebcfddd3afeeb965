// The first half of a self-update against a loopback release feed, with a key pair of the test's
// own and a recorded apply-process start.
#include "selfupdate/update.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "app/bindings.hpp"
#include "platform/launcher_asset.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/recording_context.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/sha256_digest.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// The same text covers a missing signature, one of the wrong length and one that does not match.
// expectRefused compares it whole, so a changed character, the dash included, fails the tests.
const std::string kRefused = "update signature verification failed \u2014 refusing to install";
const fs::path kOldLauncher = "/opt/Quorvalix Launcher/quorvalix-launcher";

std::string base64(std::string_view bytes) {
  // The encoded length counts the terminating zero that libsodium writes, so the last character is
  // dropped afterwards. A 64-byte signature gives 89 here and 88 characters of text.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

// Each object makes a new random pair, so a second KeyPair produces well-formed signatures that
// the first one's public key rejects.
struct KeyPair {
  std::string publicKey, secretKey;  // raw bytes

  KeyPair()
      : publicKey(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey(crypto_sign_SECRETKEYBYTES, '\0') {
    // sodium_init returns 1 when the library is already initialised, which happens from the second
    // pair on, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
  }
  // The ".exe.sig" text of `bytes`.
  std::string sign(std::string_view bytes) const {
    std::string signature(crypto_sign_BYTES, '\0');
    // A detached signature is the fixed-size signature without the message, so its length is not
    // asked for and null is passed.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.data()));
    return base64(signature);
  }
};

std::string executableBytes() {
  std::string bytes(150'000, '\0');
  // 31 is odd, so each run of 256 bytes takes on all 256 values: 0, 31, 62 and so on, with byte 9
  // wrapping to 23. Zero bytes and values past ASCII would expose code that treats the download as
  // text.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 256);
  return bytes;
}

// Serves one release with its executable and signature from a loopback server, and records the
// process start instead of making it. A test changes the served data or a service, calls update()
// or expectRefused(), then looks at the recorded starts, the events in the context and the files
// in the temporary folder. The constructor body runs once all members exist, so its lambdas may
// capture `this`.
class UpdateLauncherTest : public ::testing::Test {
 protected:
  UpdateLauncherTest() {
    services.publicKeyText = base64(keys.publicKey);
    services.ownExecutable = [] { return kOldLauncher; };
    // No value means that the executable may be replaced; a text is the reason why not.
    services.replaceRefusal = [](const fs::path&) { return std::nullopt; };
    services.startProcess = [this](const platform::ProcessStart& start) {
      std::lock_guard lock(mutex);
      starts.push_back(start);
    };
    server.routes().Get("/repos/q/launcher/releases",
                        [this](const httplib::Request&, httplib::Response& response) {
                          // Requests are answered on the server's threads while publish() swaps
                          // this text on the test's, so both take the mutex.
                          std::lock_guard lock(mutex);
                          response.set_content(releases, "application/json");
                        });
    server.routes().Get(
        "/dl/launcher.exe", [this](const httplib::Request&, httplib::Response& response) {
          std::lock_guard lock(mutex);
          if (!announceLength) {
            response.set_chunked_content_provider(
                "application/octet-stream", [body = exe](std::size_t, httplib::DataSink& sink) {
                  for (std::size_t at = 0; at < body.size(); at += 10'000) {
                    // 150,000 bytes go out as fifteen pieces; the minimum keeps a last, shorter
                    // piece within the body.
                    sink.write(body.data() + at, std::min<std::size_t>(10'000, body.size() - at));
                  }
                  sink.done();
                  return true;
                });
          } else {
            response.status = exeStatus;
            response.set_content(exe, "application/octet-stream");
          }
        });
    server.routes().Get("/dl/launcher.exe.sig",
                        [this](const httplib::Request&, httplib::Response& response) {
                          std::lock_guard lock(mutex);
                          response.status = sigStatus;
                          response.set_content(sig, "application/octet-stream");
                        });
    publish("v1.0.5", true);
  }

  // The newest release of the launcher feed, named for this edition, with or without its
  // signature asset. With `digest`, the executable's asset carries it.
  void publish(const std::string& tag, bool withSignature, const std::string& digest = {}) {
    const std::string dl = server.base() + "/dl/";
    const platform::LauncherAssetNaming naming = platform::launcherAssetNaming();
    std::string assets = R"({"name":"quorvalix-launcher)" + std::string(naming.executableSuffix) +
                         R"(","browser_download_url":")" + dl + R"(launcher.exe")" +
                         (digest.empty() ? "" : R"(,"digest":")" + digest + R"(")") + "}";
    if (withSignature) {
      assets += R"(,{"name":"quorvalix-launcher)" + std::string(naming.signatureSuffix) +
                R"(","browser_download_url":")" + dl + R"(launcher.exe.sig"})";
    }
    std::lock_guard lock(mutex);
    releases = R"([{"tag_name":")" + tag + R"(","assets":[)" + assets + "]}]";
  }

  void update(RecordingContext& shell) {
    updateLauncher(shell, "1.0.4", server.base(), "q/launcher", services);
  }
  void update() { update(ctx); }

  // Runs the update expecting `text`, and checks that a refused update leaves nothing behind.
  void expectRefused(const std::string& text, bool signatureAccepted = false) {
    try {
      update();
      ADD_FAILURE() << "no error, expected " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), text);
    }
    // TMPDIR points to this folder, so a download that was not removed would be listed.
    EXPECT_TRUE(filesIn(tmp.path()).empty());
    // "installing" comes only once the signature is checked.
    const std::vector<std::string> seen = stages();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "installing") > 0, signatureAccepted);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(ctx.quitRequests(), 0);
  }

  static std::vector<std::string> stagesOf(const RecordingContext& shell) {
    std::vector<std::string> list;
    for (const auto& values : shell.eventsNamed("launcher:update-progress")) {
      // An event carries a list of values, and the first is an object with the stage and the
      // percent. A missing field or a wrong type throws and fails the test.
      list.push_back(values.at(0).at("stage"));
    }
    return list;
  }
  static std::vector<std::int64_t> percentsOf(const RecordingContext& shell) {
    std::vector<std::int64_t> list;
    for (const auto& values : shell.eventsNamed("launcher:update-progress")) {
      list.push_back(values.at(0).at("percent"));
    }
    return list;
  }
  std::vector<std::string> stages() const { return stagesOf(ctx); }
  std::vector<std::int64_t> percents() const { return percentsOf(ctx); }

  TempFolder temp;
  // The download folder lies one level below temp, next to the configuration folder. A lock file
  // written there is then not mistaken for a leftover download.
  TempFolder tmp{temp.path()};
  ScopedVariable tmpdir{"TMPDIR", tmp.path().string()};
  // The bound operation's lock file goes to the configuration folder: a private one.
  ScopedVariable config{"XDG_CONFIG_HOME", (temp.path() / "config").string()};
  KeyPair keys;
  LoopbackServer server;
  RecordingContext ctx;
  LauncherUpdateServices services;

  std::mutex mutex;
  std::vector<platform::ProcessStart> starts;
  std::string releases;
  std::string exe = executableBytes();
  int exeStatus = 200;
  bool announceLength = true;
  // Members are initialised in the order they are declared, so keys and exe must stand above this
  // line. The signature belongs to these original bytes; a test that changes exe later leaves it
  // stale on purpose.
  std::string sig = keys.sign(exe) + "\n";
  int sigStatus = 200;
};

TEST_F(UpdateLauncherTest, AVerifiedReleaseIsStartedAsTheApplyProcess) {
  // Whether the release is newer is the caller's business: the same one, or an older one, installs.
  for (const std::string tag : {"v1.0.5", "v1.0.4", "v0.9.0"}) {
    SCOPED_TRACE(tag);
    publish(tag, true);
    // The recorded starts belong to the fixture and last through the loop, while the context is
    // new each round. Without the clearing, the second round would count two starts.
    starts.clear();
    RecordingContext shell;
    update(shell);

    ASSERT_EQ(starts.size(), 1u);
    const platform::ProcessStart& start = starts[0];
    EXPECT_EQ(start.executable.parent_path(), tmp.path());
    // Named like this edition's asset, never as a Windows program.
    EXPECT_TRUE(std::regex_match(start.executable.filename().string(),
                                 std::regex(R"(quorvalix-launcher-update-\d+-linux-x86_64)")));
    EXPECT_EQ(start.arguments,
              (std::vector<std::string>{"--quorvalix-update-apply", kOldLauncher.string()}));
    // The file stays for the apply process, whole and executable.
    EXPECT_EQ(readFile(start.executable), exe);
    EXPECT_EQ(fs::status(start.executable).permissions() & fs::perms(0111), fs::perms(0111));
    EXPECT_EQ(shell.quitRequests(), 0);  // quitting is App's, once this returned

    const std::vector<std::string> seen = stagesOf(shell);
    const std::vector<std::int64_t> got = percentsOf(shell);
    ASSERT_GE(seen.size(), 4u);  // 150,000 bytes come in several blocks
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "installing"), 1);
    EXPECT_EQ(seen.back(), "installing");
    EXPECT_EQ(got.back(), 100);
    // The index needs at least two events, which the assertion on the size above ensures.
    EXPECT_EQ(got[got.size() - 2], 100);  // the last block completes the download
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    fs::remove(start.executable);
  }
}

TEST_F(UpdateLauncherTest, WithoutAnnouncedLengthEveryDownloadEventIsZero) {
  announceLength = false;
  update();
  const std::vector<std::string> seen = stages();
  const std::vector<std::int64_t> got = percents();
  ASSERT_GE(seen.size(), 2u);
  // The bound leaves out the last event, which is "installing". Without a known length no share
  // can be worked out, so the percent stays at 0 and then jumps to 100.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    EXPECT_EQ(seen[i], "downloading");
    EXPECT_EQ(got[i], 0);
  }
  EXPECT_EQ(seen.back(), "installing");
  EXPECT_EQ(got.back(), 100);
  EXPECT_EQ(starts.size(), 1u);
}

TEST_F(UpdateLauncherTest, AReleaseWithoutSignatureIsDownloadedThenRefused) {
  publish("v1.0.5", false);
  expectRefused(kRefused);
  EXPECT_FALSE(stages().empty());  // it was downloaded, with progress
  // With no signature asset in the feed there is no address to ask, so the refusal has to come
  // without a request.
  for (const auto& request : server.seen()) EXPECT_NE(request.path, "/dl/launcher.exe.sig");
}

TEST_F(UpdateLauncherTest, AFileChangedAfterSigningIsRefused) {
  // Flips one bit of byte 75,000. The length stays the same, so only a check of the content can
  // notice it.
  exe[exe.size() / 2] ^= 0x01;
  expectRefused(kRefused);
}

TEST_F(UpdateLauncherTest, ADigestGuardsTheDownloadButNeverStandsInForTheSignature) {
  // Matching its digest, but unsigned.
  publish("v1.0.5", false, sha256Digest(exe));
  expectRefused(kRefused);

  // Matching its digest, but changed after signing.
  exe[exe.size() / 2] ^= 0x01;
  publish("v1.0.5", true, sha256Digest(exe));
  expectRefused(kRefused);

  // Signed, but not the bytes the feed names: refused before the signature is fetched.
  exe[exe.size() / 2] ^= 0x01;
  publish("v1.0.5", true, sha256Digest(exe + "x"));
  // The changed file in the step before did have its signature fetched, so the count is compared
  // with its earlier value rather than with zero.
  const auto signatureFetches = [this] {
    return std::ranges::count(server.seen(), std::string("/dl/launcher.exe.sig"),
                              &LoopbackServer::Seen::path);
  };
  const auto before = signatureFetches();
  expectRefused("download corrupted: sha-256 mismatch");
  EXPECT_EQ(signatureFetches(), before);
}

TEST_F(UpdateLauncherTest, FailuresOfTheSignatureFetchLeaveNothingBehind) {
  sigStatus = 404;
  expectRefused("fetch update signature: HTTP 404");
}

TEST_F(UpdateLauncherTest, ADownloadAnsweredWithAnotherStatusIsRefusedBeforeTheSignature) {
  exeStatus = 404;
  expectRefused("download failed: HTTP 404");
  for (const auto& request : server.seen()) EXPECT_NE(request.path, "/dl/launcher.exe.sig");
}

TEST_F(UpdateLauncherTest, ABadBuiltInKeyFailsAfterTheDownloadWithItsText) {
  // The byte in the message is the zero-based place of the first character outside the alphabet:
  // in "not a key" the space is at 3. The last two texts are valid base64 but decode to 16 and 0
  // bytes instead of 32, which gives the size message.
  const std::pair<std::string, std::string> cases[] = {
      {"not a key", "invalid embedded public key: illegal base64 data at input byte 3"},
      // Bytes past ASCII are outside the alphabet too, though libsodium reads them as letters.
      {"\xff\xff\xff\xff", "invalid embedded public key: illegal base64 data at input byte 0"},
      {base64(std::string(16, 'k')), "invalid embedded public key size: 16"},
      {"", "invalid embedded public key size: 0"},
  };
  for (const auto& [key, text] : cases) {
    SCOPED_TRACE(key);
    services.publicKeyText = key;
    expectRefused(text);
  }
}

TEST_F(UpdateLauncherTest, ErrorsOfTheHandOffPassThroughAndRemoveTheDownload) {
  services.startProcess = [](const platform::ProcessStart&) {
    throw std::runtime_error("exec /tmp/x: Permission denied");
  };
  // The hand-off comes after the signature check, so "installing" is expected even though the
  // update fails.
  expectRefused("exec /tmp/x: Permission denied", true);
}

// An executable this user cannot replace is never updated: the apply process could not put the
// new one in place. Nothing is asked of the feed, downloaded or started.
TEST_F(UpdateLauncherTest, ALauncherThisUserCannotReplaceFailsBeforeAnythingIsFetched) {
  std::vector<fs::path> asked;
  services.replaceRefusal = [&asked](const fs::path& executable) -> std::optional<std::string> {
    asked.push_back(executable);
    return "this user may not change its folder /opt/Quorvalix Launcher; ask an administrator";
  };
  expectRefused(
      "cannot update the launcher at /opt/Quorvalix Launcher/quorvalix-launcher: this "
      "user may not change its folder /opt/Quorvalix Launcher; ask an administrator");
  // This has to stand before canUpdateLauncher, which may ask about the same path again and
  // lengthen the list.
  EXPECT_EQ(asked, std::vector<fs::path>{kOldLauncher});
  EXPECT_FALSE(canUpdateLauncher(services));

  // When the launcher's own path is unknown, updating passes the error on as it is, without the
  // "cannot update" prefix, while canUpdateLauncher answers false instead of throwing.
  services.ownExecutable = []() -> fs::path {
    throw std::runtime_error("readlink /proc/self/exe: gone");
  };
  expectRefused("readlink /proc/self/exe: gone");
  EXPECT_FALSE(canUpdateLauncher(services));

  EXPECT_TRUE(server.seen().empty());
  EXPECT_TRUE(ctx.events().empty());
}

TEST_F(UpdateLauncherTest, TheBoundOperationReportsAReleaseWithoutExecutable) {
  {
    std::lock_guard lock(mutex);
    // The release has an asset, but none with the launcher's name, so there is nothing to download
    // and no progress event is sent.
    releases =
        R"([{"tag_name":"v1.0.5","assets":[{"name":"notes.txt","browser_download_url":"x"}]}])";
  }
  App app("1.0.4", FeedSettings{server.base(), "q/game", "q/launcher"});
  app.startup(ctx);
  // A bound operation does not throw to its caller: the error's text comes back as the value of an
  // outcome that is not ok.
  const CallOutcome outcome = bindApp(app).call("UpdateLauncher", Json::array());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "no downloadable launcher update found");
  EXPECT_TRUE(filesIn(tmp.path()).empty());
  EXPECT_TRUE(ctx.events().empty());
}

TEST_F(UpdateLauncherTest, TheBoundOperationQuitsOnlyOnceTheApplyProcessStarted) {
  publish("v1.0.5", true);
  App app("1.0.4", FeedSettings{server.base(), "q/game", "q/launcher"}, services);
  app.startup(ctx);
  const CallOutcome outcome = bindApp(app).call("UpdateLauncher", Json::array());
  ASSERT_TRUE(outcome.ok) << outcome.value;
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(ctx.quitRequests(), 1);
  // The first download stays for the apply process. It is removed here so that the last check sees
  // just what the refused update left.
  fs::remove(starts[0].executable);

  sigStatus = 404;  // refused: no quit
  EXPECT_FALSE(bindApp(app).call("UpdateLauncher", Json::array()).ok);
  // The count covers both calls, so it staying at 1 means the refused one added no quit.
  EXPECT_EQ(ctx.quitRequests(), 1);
  EXPECT_TRUE(filesIn(tmp.path()).empty());
}

// The signature check on its own, against the same loopback server.
TEST_F(UpdateLauncherTest, SignatureTextIsBase64WithLineBreaksIgnored) {
  const std::string good = keys.sign(exe);
  std::string wrapped;
  // The 88 characters become four lines of 20 and one of 8, each ended by a carriage return and a
  // line feed.
  for (std::size_t at = 0; at < good.size(); at += 20) wrapped += good.substr(at, 20) + "\r\n";
  // 63 bytes encode without any error but are one short of a signature, so the refusal comes from
  // the check and not from the decoding.
  const std::string truncated = base64(std::string(63, 's'));
  const std::string otherFile = keys.sign("another file");
  const KeyPair stranger;
  struct Case {
    std::string text;
    std::string error;  // empty: verifies
  };
  // Line breaks are skipped, but a space, a zero byte or a byte past ASCII is an error at its own
  // place: 10 when put inside, 88 when appended to the 88 characters. Cutting to 86 removes the
  // two padding signs, and the error names the place where they were due. An empty text decodes to
  // nothing and is refused like a wrong signature.
  const Case cases[] = {
      {good, ""},
      {good + "\n", ""},
      {"\n" + wrapped, ""},
      {good.substr(0, 10) + " " + good.substr(10),
       "invalid update signature encoding: illegal base64 data at input byte 10"},
      {good + " ", "invalid update signature encoding: illegal base64 data at input byte 88"},
      {good.substr(0, 10) + "\xe9" + good.substr(11),
       "invalid update signature encoding: illegal base64 data at input byte 10"},
      {good + std::string(1, '\0'),
       "invalid update signature encoding: illegal base64 data at input byte 88"},
      {good.substr(0, 86),
       "invalid update signature encoding: illegal base64 data at input byte 86"},
      {truncated, kRefused},
      {"", kRefused},
      {otherFile, kRefused},
      {stranger.sign(exe), kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    {
      std::lock_guard lock(mutex);
      sig = c.text;
    }
    try {
      verifyLauncherUpdateSignature(server.base() + "/dl/launcher.exe.sig", exe,
                                    services.publicKeyText);
      // Reached when the signature was accepted. For a case that expects an error, the comparison
      // fails and shows the text that was not thrown.
      EXPECT_EQ(c.error, "");
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST_F(UpdateLauncherTest, SignatureTransportAndReadErrorsAreWrapped) {
  std::string closed;
  {
    // The server ends with this block, so its address remains known but nothing listens there any
    // more and the connection is refused.
    LoopbackServer gone;
    closed = gone.base();
  }
  server.routes().Get("/cut.sig", [](const httplib::Request&, httplib::Response& response) {
    // 200 bytes are announced and 4 are sent before the provider gives up, which leaves the 196
    // named in the expected text.
    response.set_content_provider(200, "text/plain",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    sink.write("AAAA", 4);
                                    return false;  // the connection closes early
                                  });
  });
  const std::pair<std::string, std::string> cases[] = {
      {closed + "/launcher.exe.sig", "fetch update signature: Failed to connect to 127.0.0.1"},
      {server.base() + "/cut.sig", "read update signature: transfer closed with 196 bytes"},
  };
  for (const auto& [url, prefix] : cases) {
    try {
      verifyLauncherUpdateSignature(url, exe, services.publicKeyText);
      ADD_FAILURE() << url;
    } catch (const std::runtime_error& e) {
      // Searching from position 0 backwards finds the prefix only at the very start. The rest of
      // the message comes from the transport and is not compared.
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
  }
}

TEST(LauncherUpdatePublicKey, TheBuiltInKeyIsThirtyTwoBytes) {
  EXPECT_NO_THROW(launcherUpdatePublicKey());
}

// The real hand-off: a downloaded file without executable bits still starts, with both arguments.
TEST(InstallLauncherUpdate, MakesTheDownloadExecutableAndStartsItWithTheTwoArguments) {
  TempFolder temp;
  const fs::path downloaded = temp.path() / "quorvalix-launcher-update-1.exe";
  const fs::path record = temp.path() / "arguments";
  // The script stands in for a launcher and prints each argument on its own line. It writes to a
  // ".part" file and renames it at the end, so once the record exists it is complete.
  writeFile(downloaded, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".part'\nmv '" +
                            record.string() + ".part' '" + record.string() + "'\n");
  // Without this the file might already be executable, and the test would not show that the
  // hand-off sets the bit.
  fs::permissions(downloaded, fs::perms(0644));
  installLauncherUpdate(downloaded);
  // The started script may still be running when the call returns, so the record is awaited for up
  // to 500 pauses of 10 ms, about five seconds.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The second argument is the path of the running executable, here the test program itself. If
  // the wait ran out, the missing record makes the test fail at this point.
  EXPECT_EQ(readFile(record),
            "--quorvalix-update-apply\n" + fs::read_symlink("/proc/self/exe").string() + "\n");
}

}  // namespace
}  // namespace quorvalix
