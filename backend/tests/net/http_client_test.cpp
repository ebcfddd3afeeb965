#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include "tests/net/loopback_server.hpp"

namespace quorvalix::net {
namespace {

// Runs the HTTP client against a loopback server and checks the three ways a request can end: a
// body handed to the sink block by block, an exception thrown by the sink, and a failure raised by
// the client itself. Each server lives inside its test, and addresses come from base() because the
// port differs from run to run.
TEST(HttpClient, StreamsTheBodyInBoundedBlocksWithStatusAndLength) {
  LoopbackServer server;
  std::string big(200'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  server.answer("/big", 203, big, "application/octet-stream");
  // A chunked answer carries no Content-Length, which the client must report as -1 rather than 0.
  server.routes().Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
      sink.write("no length", 9);
      sink.done();
      return true;
    });
  });

  std::string received;
  std::size_t largest = 0;
  const HttpResponse response = httpGet({.url = server.base() + "/big"},
                                        [&](const HttpResponse& head, std::string_view block) {
                                          EXPECT_EQ(head.status, 203);
                                          EXPECT_EQ(head.contentLength, 200'000);
                                          largest = std::max(largest, block.size());
                                          received += block;
                                        });
  EXPECT_EQ(response.status, 203);
  EXPECT_EQ(received, big);
  EXPECT_LE(largest, kMaxBlock);

  const HttpTextResponse chunked = httpGetText({.url = server.base() + "/chunked"});
  EXPECT_EQ(chunked.status, 200);
  EXPECT_EQ(chunked.contentLength, -1);
  EXPECT_EQ(chunked.body, "no length");
}

TEST(HttpClient, ASinkErrorEndsTheRequestAndReachesTheCaller) {
  LoopbackServer server;
  server.answer("/big", 200, std::string(300'000, 'x'), "application/octet-stream");
  int blocks = 0;
  try {
    httpGet({.url = server.base() + "/big"}, [&](const HttpResponse&, std::string_view) {
      ++blocks;
      // std::invalid_argument does not derive from std::runtime_error, so a client that wrapped
      // the sink's error in its own type would miss the catch below and fail the test.
      throw std::invalid_argument("disk full");
    });
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_EQ(blocks, 1);
}

TEST(HttpClient, FailuresCarryTheClientsOwnText) {
  // A port that was just free: nothing listens there now.
  std::string closed;
  {
    LoopbackServer gone;
    // The address is copied out before the closing brace stops the server and frees the port.
    closed = gone.base();
  }
  struct Case {
    std::string url;
    std::string text;  // a part of libcurl's text
  };
  const Case cases[] = {
      {closed + "/x", "Failed to connect to 127.0.0.1 port"},
      {"file:///etc/hostname", "Protocol \"file\" not supported"},  // the web only
  };
  for (const Case& c : cases) {
    try {
      httpGetText({.url = c.url});
      ADD_FAILURE() << c.url;
    } catch (const std::runtime_error& e) {
      // Only a part is compared, since the message goes on with a port number that changes.
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quorvalix::net
