#include "net/download.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "net/http_client.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/scoped_environment.hpp"

namespace quorvalix::net {
namespace {

struct Received {
  std::string bytes;
  std::vector<std::size_t> blockSizes;
  std::vector<std::int64_t> percents;
};

Received fetch(const std::string& url) {
  Received got;
  download({.url = url,
            .write = [&](std::string_view block) {
              got.bytes += block;
              got.blockSizes.push_back(block.size());
            },
            .progress = [&](std::int64_t percent) { got.percents.push_back(percent); }});
  return got;
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST(DownloadPercent, RoundsDownAndIsZeroWithoutALength) {
  struct Case {
    std::int64_t received, length, percent;
  };
  const Case cases[] = {
      {0, 10, 0},  {1, 3, 33},  {2, 3, 66}, {3, 3, 100}, {65536, 200000, 32},
      {7, -1, 0},  {7, 0, 0},   // unknown or empty length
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
  server.routes().Get("/unsized", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [&body](std::size_t, httplib::DataSink& sink) {
                                            sink.write(body.data(), body.size());
                                            sink.done();
                                            return true;
                                          });
  });

  const Received sized = fetch(server.base() + "/sized");
  EXPECT_EQ(sized.bytes, body);
  ASSERT_EQ(sized.percents.size(), sized.blockSizes.size());
  std::int64_t total = 0;
  for (std::size_t i = 0; i < sized.blockSizes.size(); ++i) {
    EXPECT_LE(sized.blockSizes[i], kMaxBlock);
    total += static_cast<std::int64_t>(sized.blockSizes[i]);
    EXPECT_EQ(sized.percents[i], total * 100 / 200'000) << "block " << i;
  }
  EXPECT_EQ(sized.percents.back(), 100);

  const Received unsized = fetch(server.base() + "/unsized");
  EXPECT_EQ(unsized.bytes, body);
  EXPECT_FALSE(unsized.percents.empty());
  for (std::int64_t percent : unsized.percents) EXPECT_EQ(percent, 0);
}

TEST(Download, AnotherStatusThan200FailsBeforeAnythingIsWritten) {
  LoopbackServer server;
  server.answer("/missing", 404, "Not Found", "text/plain");
  server.answer("/empty", 503, "", "text/plain");
  server.answer("/partial", 206, "partial", "text/plain");
  for (const auto& [path, text] : {std::pair{"/missing", "download failed: HTTP 404"},
                                   std::pair{"/empty", "download failed: HTTP 503"},
                                   std::pair{"/partial", "download failed: HTTP 206"}}) {
    Received got;
    try {
      got = fetch(server.base() + path);
      ADD_FAILURE() << path << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), text);
    }
    EXPECT_TRUE(got.bytes.empty()) << path;
  }
}

TEST(Download, FollowsAtMostTenRedirects) {
  LoopbackServer server;
  // /hop/N redirects to /hop/N-1; /hop/0 is the file.
  server.routes().Get(R"(/hop/(\d+))", [](const httplib::Request& request,
                                          httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    if (left == 0) {
      response.set_content("arrived", "text/plain");
    } else {
      response.set_redirect("/hop/" + std::to_string(left - 1));
    }
  });
  EXPECT_EQ(fetch(server.base() + "/hop/10").bytes, "arrived");
  try {
    fetch(server.base() + "/hop/11");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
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
  ScopedVariable noProxy("no_proxy", std::nullopt);
  ScopedVariable noProxyUpper("NO_PROXY", std::nullopt);
  EXPECT_EQ(fetch("http://updates.quorvalix.invalid/launcher.exe").bytes, "through the proxy");
}

TEST(Download, WriteAndTransportErrorsPassThroughUnchanged) {
  LoopbackServer server;
  server.answer("/file", 200, pattern(300'000), "application/octet-stream");
  server.routes().Get("/stalls", [](const httplib::Request&, httplib::Response& response) {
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
