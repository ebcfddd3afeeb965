/*
 * Runs download() over real connections to small local servers and checks what reaches its
 * callbacks and which error comes out. The first half serves well-formed answers through
 * LoopbackServer and covers percentages, speed and time limits, stops, redirects, the proxy and
 * errors. The second half needs broken transfers, so fileServer composes raw replies for a
 * ScriptedServer, which also keeps the request heads for checking. There runDownload gathers
 * blocks, restarts, percents and retry pauses in a DownloadRun, and its wait callback only records
 * each pause, so the growing delays cost no test time.
 */
#include "net/download.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <thread>

#include "net/http_client.hpp"
#include "tests/error_of.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/net/scripted_server.hpp"
#include "tests/sha256_digest.hpp"
#include "tests/scoped_environment.hpp"

namespace quorvalix::net {
namespace {

// What the callbacks of one download saw. The two lists run in parallel: percents[i] was reported
// after the block of blockSizes[i] was written.
struct Received {
  std::string bytes;
  std::vector<std::size_t> blockSizes;
  std::vector<std::int64_t> percents;
};

// Downloads with only the two basic callbacks, leaving limits, digest and resuming at their
// defaults. An error from download passes through to the caller.
Received fetch(const std::string& url) {
  Received got;
  download({.url = url,
            .write =
                [&](std::string_view block) {
                  got.bytes += block;
                  got.blockSizes.push_back(block.size());
                },
            .progress = [&](std::int64_t percent) { got.percents.push_back(percent); }});
  return got;
}

// Bytes that repeat only every 251 positions, so a block that is lost, doubled or shifted by a few
// bytes changes the content. Byte 35 is 245 and byte 36 is 252 % 251 = 1.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// The fraction is cut off: 65536 of 200000 is 32.768 percent and gives 32, so 100 appears only
// when the last byte is in.
TEST(DownloadPercent, RoundsDownAndIsZeroWithoutALength) {
  struct Case {
    std::int64_t received, length, percent;
  };
  const Case cases[] = {
      {0, 10, 0},
      {1, 3, 33},
      {2, 3, 66},
      {3, 3, 100},
      {65536, 200000, 32},
      {7, -1, 0},
      {7, 0, 0},                           // unknown or empty length
      {3'000'000'000, 4'000'000'000, 75},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(downloadPercent(c.received, c.length), c.percent) << c.received << "/" << c.length;
  }
}

TEST(Download, WritesEveryBlockThenReportsItsPercent) {
  LoopbackServer server;
  const std::string body = pattern(200'000);
  server.answer("/sized", 200, body, "application/octet-stream");
  // A chunked answer carries no Content-Length, so the download cannot know the total and has to
  // report 0 throughout.
  server.routes().Get("/unsized", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [&body](std::size_t, httplib::DataSink& sink) {
                                            sink.write(body.data(), body.size());
                                            // Ends the chunked body; without it the client would
                                            // go on waiting for more.
                                            sink.done();
                                            return true;
                                          });
  });

  const Received sized = fetch(server.base() + "/sized");
  EXPECT_EQ(sized.bytes, body);
  // An assertion that ends the test, because the loop below uses the index of one list in the
  // other.
  ASSERT_EQ(sized.percents.size(), sized.blockSizes.size());
  std::int64_t total = 0;
  for (std::size_t i = 0; i < sized.blockSizes.size(); ++i) {
    EXPECT_LE(sized.blockSizes[i], kMaxBlock);
    total += static_cast<std::int64_t>(sized.blockSizes[i]);
    // Recomputed from the running total, including the block just counted: after 50,000 bytes the
    // percent has to be 25. This also shows that the report follows the write.
    EXPECT_EQ(sized.percents[i], total * 100 / 200'000) << "block " << i;
  }
  EXPECT_EQ(sized.percents.back(), 100);

  const Received unsized = fetch(server.base() + "/unsized");
  EXPECT_EQ(unsized.bytes, body);
  // Without this the loop below would pass on an empty list.
  EXPECT_FALSE(unsized.percents.empty());
  for (std::int64_t percent : unsized.percents) EXPECT_EQ(percent, 0);
}

// The player's limit, paced by libcurl: the rate measured over a 20 MB transfer is the limit's,
// within a tenth either way (10 MB/s: about two seconds).
TEST(DownloadSpeedLimit, A20MBTransferRunsAtTheLimit) {
  LoopbackServer server;
  const std::string body = pattern(20'000'000);
  server.answer("/large", 200, body, "application/octet-stream");
  constexpr std::int64_t kLimit = 10'000'000;
  std::string got;
  // Reserved up front so that growing a 20 MB string does not count towards the measured time.
  got.reserve(body.size());
  const auto start = std::chrono::steady_clock::now();
  download({.url = server.base() + "/large",
            .write = [&](std::string_view block) { got += block; },
            .progress = [](std::int64_t) {},
            .maxBytesPerSecond = kLimit});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(got.size(), body.size());
  // Compared as a bool so that a failure does not print both 20 MB strings.
  EXPECT_TRUE(got == body);
  const double rate = static_cast<double>(body.size()) / seconds;
  // 20,000,000 bytes at 10,000,000 a second take 2 s; the two bounds accept roughly 1.8 s to 2.2
  // s.
  EXPECT_GE(rate, kLimit * 0.9) << seconds << " s";
  EXPECT_LE(rate, kLimit * 1.1) << seconds << " s";
}

// The limit is the player's choice, not a failing network: a file that takes longer at the limit
// than the time limit allows still arrives whole.
TEST(DownloadSpeedLimit, TheTimeLimitMakesRoomForTheLimit) {
  LoopbackServer server;
  // 1,500,000 bytes at 1,000,000 a second need about 1.5 s, three times the 500 ms time limit
  // given below. Taken literally, that limit would end the transfer early.
  const std::string body = pattern(1'500'000);
  server.answer("/paced", 200, body, "application/octet-stream");
  std::string got;
  download({.url = server.base() + "/paced",
            .write = [&](std::string_view block) { got += block; },
            .progress = [](std::int64_t) {},
            .timeLimit = std::chrono::milliseconds(500),
            .maxBytesPerSecond = 1'000'000});
  EXPECT_TRUE(got == body);
}

// Closing the launcher must not wait for a slow limit: a paced transfer stops as any other.
TEST(DownloadSpeedLimit, AStopEndsAPacedTransfer) {
  LoopbackServer server;
  server.answerEndlessly("/endless");
  std::stop_source stop;
  // The stop has to come from a second thread, since download blocks this one and the endless
  // answer would never finish by itself.
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  std::int64_t received = 0;
  const std::string error = errorOf([&] {
    download({.url = server.base() + "/endless",
              .write = [&](std::string_view block) { received += block.size(); },
              .progress = [](std::int64_t) {},
              .maxBytesPerSecond = 10'000,
              .stop = stop.get_token()});
  });
  // Joined before any check; destroying a std::thread that is still joinable ends the whole
  // process.
  stopper.join();
  EXPECT_EQ(error, kTransferStopped);
  // At 10,000 bytes a second, 300 ms allow about 3,000 bytes. The bound is generous because data
  // arrives in blocks, yet far below what an unpaced local transfer would bring.
  EXPECT_LT(received, 100'000);  // paced until the stop: a few blocks at most
}

TEST(Download, AnotherStatusThan200FailsBeforeAnythingIsWritten) {
  LoopbackServer server;
  server.answer("/missing", 404, "Not Found", "text/plain");
  server.answer("/empty", 503, "", "text/plain");
  // 206 is a success code in HTTP, but no range was asked for, so a partial body must not pass for
  // the file.
  server.answer("/partial", 206, "partial", "text/plain");
  for (const auto& [path, text] : {std::pair{"/missing", "download failed: HTTP 404"},
                                   std::pair{"/empty", "download failed: HTTP 503"},
                                   std::pair{"/partial", "download failed: HTTP 206"}}) {
    Received got;
    try {
      got = fetch(server.base() + path);
      ADD_FAILURE() << path << ": no error";
    } catch (const std::runtime_error& e) {
      // The text holds the status alone; the body the server sent with it, such as "Not Found",
      // does not appear.
      EXPECT_STREQ(e.what(), text);
    }
    EXPECT_TRUE(got.bytes.empty()) << path;
  }
}

TEST(Download, FollowsAtMostTenRedirects) {
  LoopbackServer server;
  // /hop/N redirects to /hop/N-1; /hop/0 is the file.
  server.routes().Get(R"(/hop/(\d+))",
                      [](const httplib::Request& request, httplib::Response& response) {
                        // The first capture group of the route is N, the number of redirects still
                        // to go.
                        const int left = std::stoi(request.matches[1]);
                        if (left == 0) {
                          response.set_content("arrived", "text/plain");
                        } else {
                          response.set_redirect("/hop/" + std::to_string(left - 1));
                        }
                      });
  // Ten redirects lead from /hop/10 to /hop/0, exactly the number allowed; /hop/11 needs one more
  // and fails.
  EXPECT_EQ(fetch(server.base() + "/hop/10").bytes, "arrived");
  try {
    fetch(server.base() + "/hop/11");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // This wording is libcurl's own, so it is searched for within the message instead of compared
    // as a whole.
    EXPECT_NE(std::string(e.what()).find("Maximum (10) redirects followed"), std::string::npos)
        << e.what();
  }
}

TEST(Download, GoesThroughTheEnvironmentsProxy) {
  LoopbackServer proxy;
  // A proxy is asked for the whole address; nothing resolves the made-up host but the proxy.
  proxy.answer("http://updates.quorvalix.invalid/launcher.exe", 200, "through the proxy",
               "application/octet-stream");
  ScopedVariable httpProxy("http_proxy", proxy.base());
  // An exclusion list in the surrounding environment could send the request past the proxy.
  // libcurl reads that variable in lower and upper case, so both have to be out of the way.
  ScopedVariable noProxy("no_proxy", std::nullopt);
  ScopedVariable noProxyUpper("NO_PROXY", std::nullopt);
  EXPECT_EQ(fetch("http://updates.quorvalix.invalid/launcher.exe").bytes, "through the proxy");
}

TEST(Download, WriteAndTransportErrorsPassThroughUnchanged) {
  LoopbackServer server;
  server.answer("/file", 200, pattern(300'000), "application/octet-stream");
  server.routes().Get("/stalls", [](const httplib::Request&, httplib::Response& response) {
    // Promises 100 bytes, sends one and then stays silent for 2 s, well beyond the 300 ms time
    // limit of the second download below.
    response.set_content_provider(100, "application/octet-stream",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    sink.write("x", 1);
                                    std::this_thread::sleep_for(std::chrono::seconds(2));
                                    return false;
                                  });
  });

  int progressCalls = 0;
  try {
    download({.url = server.base() + "/file",
              .write = [](std::string_view) { throw std::runtime_error("write /tmp/x: No space"); },
              .progress = [&](std::int64_t) { ++progressCalls; }});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // The exception thrown inside the write callback has to come out with its text intact, not
    // replaced by a general transfer error.
    EXPECT_STREQ(e.what(), "write /tmp/x: No space");
  }
  EXPECT_EQ(progressCalls, 0);  // a block that was not written is not reported

  try {
    download({.url = server.base() + "/stalls",
              .write = [](std::string_view) {},
              .progress = [](std::int64_t) {},
              .timeLimit = std::chrono::milliseconds(300)});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quorvalix::net

namespace quorvalix::net {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The first byte a request's "Range: bytes=N-" asks for; 0 without one.
std::size_t rangeAsked(const std::string& head) {
  const std::size_t at = head.find("Range: bytes=");
  // The searched text is 13 characters long, so the number starts right behind it, and stoul stops
  // at the dash: "Range: bytes=150000-" gives 150000.
  return at == std::string::npos ? 0 : std::stoul(head.substr(at + 13));
}

// The whole Range header without its line end, or an empty string when the request asked for the
// file from its start.
std::string rangeHeaderOf(const std::string& head) {
  const std::size_t at = head.find("Range: ");
  return at == std::string::npos ? "" : head.substr(at, head.find("\r\n", at) - at);
}

// How the scripted file server misbehaves.
struct Misbehaviour {
  // Connections beyond the end of the list are served to the end of the file, so an empty list
  // means no cut at all.
  std::vector<std::size_t> cutAt{};  // connection i ends after byte cutAt[i] of the file
  bool ignoreRange = false;          // always the whole file with 200
  // Content-Range states the shifted start truthfully, so the download can tell from the header
  // that the part does not fit.
  std::size_t wrongStart = 0;        // a partial answer starts this many bytes before the one asked
  milliseconds silence{};            // after a cut, nothing for this long before the end
};

// Serves `file` with Range support, broken as `how` says.
ScriptedServer::Script fileServer(const std::string& file, Misbehaviour how) {
  // Captures copies of the file and the settings, because the server calls this script long after
  // the arguments are gone.
  return [file, how](const std::string& head, int connection) {
    std::size_t from = how.ignoreRange ? 0 : rangeAsked(head);
    // The minimum keeps the unsigned position from wrapping below zero when the shift is larger
    // than the start.
    if (from > 0) from -= std::min(from, how.wrongStart);
    std::string reply = from > 0
                            ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                  std::to_string(from) + "-" + std::to_string(file.size() - 1) +
                                  "/" + std::to_string(file.size()) + "\r\n"
                            : "HTTP/1.1 200 OK\r\n";
    // The length promises everything up to the end of the file, even if this connection is about
    // to be cut. That gap is what the client sees as a broken transfer: 300,000 promised and
    // 150,000 sent leaves 150,000 missing.
    reply +=
        "Content-Length: " + std::to_string(file.size() - from) + "\r\nConnection: close\r\n\r\n";
    std::size_t end = file.size();
    if (static_cast<std::size_t>(connection) < how.cutAt.size()) {
      // A cut that lies before the requested start sends no body at all; without the maximum, end
      // - from would wrap around.
      end = std::max(from, how.cutAt[connection]);
    }
    reply += file.substr(from, end - from);
    // The silence applies only to a reply that was cut; a complete one ends at once.
    return ScriptedServer::Reply{reply, end < file.size() ? how.silence : milliseconds(0)};
  };
}

// Everything observable about one run, kept also when the download fails, so that a test can check
// the error and the bytes together.
struct DownloadRun {
  std::string bytes;  // the file as written, restarts applied
  int restarts = 0;
  std::vector<std::int64_t> percents;
  std::vector<milliseconds> pauses;
  // Stays in place when download returns normally, which lets success and failure be compared in
  // the same way.
  std::string error = "(no error)";
};

// Runs one download with resuming set up for tests and turns an exception into run.error.
// duringPause lets a test act between two tries.
DownloadRun runDownload(const std::string& url, const std::string& digest = {},
                        milliseconds timeLimit = kDownloadTimeLimit,
                        const std::function<void()>& duringPause = {}) {
  DownloadRun run;
  ResumePolicy policy;
  // Shorter than the 3 s silence of the stalling case, so the stall is noticed before the server
  // closes the connection.
  policy.stallLimit = seconds(1);
  // Stands in for the real pause: it notes the length asked for and returns immediately.
  policy.wait = [&](milliseconds pause, std::stop_token) {
    run.pauses.push_back(pause);
    if (duringPause) duringPause();
  };
  std::stop_source stop;
  try {
    download({.url = url,
              .write = [&](std::string_view block) { run.bytes += block; },
              .progress = [&](std::int64_t percent) { run.percents.push_back(percent); },
              .restart =
                  [&] {
                    // Does what truncating the file would do: the blocks that follow start again
                    // from byte 0.
                    run.bytes.clear();
                    ++run.restarts;
                  },
              .digest = digest,
              .timeLimit = timeLimit,
              .resume = policy,
              .stop = stop.get_token()});
  } catch (const std::exception& e) {
    run.error = e.what();
  }
  return run;
}

TEST(DownloadResume, ABrokenTransferEndsWithTheWholeFileAndItsDigest) {
  const std::string file = pattern(300'000);
  struct Case {
    const char* name;
    Misbehaviour how;
    std::vector<std::string> ranges;  // the Range header of each request
    int restarts;
  };
  // Each cut sets the next request: after cuts at 1000, 70,000 and 299,999 the fourth request
  // fetches a single byte. An ignored range brings the whole file again, so that same answer is
  // used after one restart. A part starting at 149,990 instead of 150,000 is not used; the restart
  // then costs a third request, without a Range header.
  const Case cases[] = {
      {"cut half way", {.cutAt = {150'000}}, {"", "Range: bytes=150000-"}, 0},
      {"three cuts",
       {.cutAt = {1000, 70'000, 299'999}},
       {"", "Range: bytes=1000-", "Range: bytes=70000-", "Range: bytes=299999-"},
       0},
      {"stalls half way",
       {.cutAt = {150'000}, .silence = seconds(3)},
       {"", "Range: bytes=150000-"},
       0},
      {"range ignored", {.cutAt = {150'000}, .ignoreRange = true}, {"", "Range: bytes=150000-"}, 1},
      {"partial answer from the wrong byte",
       {.cutAt = {150'000}, .wrongStart = 10},
       {"", "Range: bytes=150000-", ""},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, because the cuts are chosen by connection number, counted from
    // 0.
    ScriptedServer server(fileServer(file, c.how));
    // The digest covers the joined file, so bytes hashed before a restart must not count towards
    // it.
    const DownloadRun run = runDownload(server.url(), sha256Digest(file));
    EXPECT_EQ(run.error, "(no error)");
    EXPECT_TRUE(run.bytes == file) << run.bytes.size() << " bytes";
    EXPECT_EQ(run.restarts, c.restarts);
    std::vector<std::string> ranges;
    for (const std::string& head : server.heads()) ranges.push_back(rangeHeaderOf(head));
    EXPECT_EQ(ranges, c.ranges);
    // 1 s, 2 s, 4 s... before each new try.
    std::vector<milliseconds> pauses;
    // One pause lies between two requests, so four requests mean three pauses: 1 << 0, 1 << 1 and
    // 1 << 2 seconds.
    for (std::size_t i = 1; i < ranges.size(); ++i) pauses.push_back(seconds(1 << (i - 1)));
    EXPECT_EQ(run.pauses, pauses);
    // The percent never goes down, also while the file starts over; it ends at 100.
    ASSERT_FALSE(run.percents.empty());
    EXPECT_TRUE(std::ranges::is_sorted(run.percents));
    EXPECT_EQ(run.percents.back(), 100);
  }
}

TEST(DownloadResume, WhenEveryTryBreaksTheLastTransportErrorStands) {
  const std::string file = pattern(300'000);
  // Every connection breaks 1000 bytes after where it starts.
  ScriptedServer server([&file](const std::string& head, int) {
    const std::size_t from = rangeAsked(head);
    // Passes 0 as the connection number so that the only cut in the list applies to each request,
    // wherever it starts.
    return fileServer(file, {.cutAt = {from + 1000}})(head, 0);
  });
  const DownloadRun run = runDownload(server.url());
  EXPECT_NE(run.error.find("transfer closed with"), std::string::npos) << run.error;
  // The first try and five more. Each adds 1000 bytes to the last, the sixth covering 5000 to
  // 5999, which makes the 6000 bytes checked below.
  EXPECT_EQ(server.heads().size(), 6u);
  EXPECT_EQ(run.pauses, (std::vector<milliseconds>{seconds(1), seconds(2), seconds(4), seconds(8),
                                                   seconds(16)}));
  EXPECT_EQ(run.bytes, file.substr(0, 6000));  // what arrived was written; the caller deletes it
}

TEST(DownloadResume, NoNewTryAfterAStopAnAnswerOrAnErrorOfItsOwnOrWithoutTime) {
  const std::string file = pattern(300'000);
  const std::string cut = "transfer closed with 150000 bytes remaining to read";

  // Only the first connection is cut; a second try would succeed, so an error at the end shows
  // that none was made.
  ScriptedServer cutOnce(fileServer(file, {.cutAt = {150'000}}));
  std::stop_source stop;
  DownloadRun run;
  ResumePolicy policy;
  policy.wait = [&](milliseconds pause, std::stop_token) {
    run.pauses.push_back(pause);
    stop.request_stop();  // as a closing window would, during the pause
  };
  run.error = errorOf([&] {
    download({.url = cutOnce.url(),
              .write = [](std::string_view) {},
              .progress = [](std::int64_t) {},
              .restart = [] {},
              .resume = policy,
              .stop = stop.get_token()});
  });
  // The stop came between two tries, so the broken transfer's own error is reported and not
  // kTransferStopped.
  EXPECT_EQ(run.error, cut);
  EXPECT_EQ(cutOnce.heads().size(), 1u);
  EXPECT_EQ(run.pauses.size(), 1u);

  // Less time left than the pause: the last error stands at once.
  ScriptedServer late(fileServer(file, {.cutAt = {150'000}}));
  // The first pause would be 1 s and only 900 ms are allowed in total, so wait is not even called.
  run = runDownload(late.url(), {}, milliseconds(900));
  EXPECT_EQ(run.error, cut);
  EXPECT_EQ(late.heads().size(), 1u);
  EXPECT_TRUE(run.pauses.empty());

  // An answer other than the file is final, also on a later try.
  ScriptedServer gone([&file](const std::string& head, int connection) {
    // The first connection breaks half way and makes the download resume; the resumed request then
    // meets a 404.
    if (connection == 0) return fileServer(file, {.cutAt = {150'000}})(head, 0);
    return ScriptedServer::Reply{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
  });
  run = runDownload(gone.url());
  EXPECT_EQ(run.error, "download failed: HTTP 404");
  // Two requests, not more: the retry after the cut happened, but the 404 was not tried again.
  EXPECT_EQ(gone.heads().size(), 2u);

  // A write error is the download's own.
  ScriptedServer whole(fileServer(file, {}));
  EXPECT_EQ(errorOf([&] {
              download({.url = whole.url(),
                        .write = [](std::string_view) { throw std::runtime_error("disk full"); },
                        .progress = [](std::int64_t) {},
                        .restart = [] {}});
            }),
            "disk full");
  // The server would have answered again, so a single request shows that a failing write is not
  // retried.
  EXPECT_EQ(whole.heads().size(), 1u);
}

TEST(DownloadDigest, AFileThatDoesNotMatchFailsOnceComplete) {
  const std::string file = pattern(100'000);
  std::string upper = sha256Digest(file);
  // Turns the "sha256:" in front into upper case too, not just the hex digits. The cast to
  // unsigned char is needed because toupper is undefined for negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string mismatch(kDigestMismatch);
  const std::pair<std::string, std::string> cases[] = {
      {sha256Digest(file), "(no error)"},
      {upper, "(no error)"},  // hex digits and the algorithm's name in either case
      {sha256Digest(file + "x"), mismatch},
      {"sha256:", mismatch},
      {"sha256:zz", mismatch},
      {"", "(no error)"},                                 // no digest: nothing checked
      {"sha512:" + std::string(128, '0'), "(no error)"},  // a kind we do not check
  };
  // Ignores the connection number and cuts nothing, so one server can hand the whole file to each
  // case in turn.
  ScriptedServer server(
      [&file](const std::string& head, int) { return fileServer(file, {})(head, 0); });
  for (const auto& [digest, error] : cases) {
    const DownloadRun run = runDownload(server.url(), digest);
    EXPECT_EQ(run.error, error) << digest;
    // Holds for the mismatches as well: the digest is judged after the last block, when everything
    // has already been written. A caller therefore has to discard the file itself on that error.
    EXPECT_TRUE(run.bytes == file) << digest;
  }
}

}  // namespace
}  // namespace quorvalix::net
