/*
 * Tests the release feed from its leaves up to whole HTTP calls: time texts, JSON decoding and the
 * page's encoding, then fetchReleases against a local server. The FetchReleases fixture gives each
 * test its own cache folder and server, so a copy kept by one test cannot make another's request
 * conditional. Tests register answers first, fetch from the server's base address, then check the
 * result, the error text or the requests the server saw. Apart from the timeout, error texts are
 * compared in full, so their wording is part of the contract.
 */
#include "feed/releases.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>

#include "tests/error_of.hpp"
#include "tests/net/loopback_server.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace quorvalix {
namespace {

// The expected strings put tag_name before assets, which sorted keys would not do, so comparing
// this text checks member order as well as values.
std::string pageJson(const std::vector<Release>& releases) { return Json(releases).dump(); }

// Each text is parsed and formatted again, so the offset has to be stored beside the instant:
// 12:00 at +02:00 must not come back as 10:00Z.
TEST(PublicationTime, ReadsAnyOffsetAndWritesItBackAtItsOwnOffset) {
  struct Case {
    const char* text;
    // Differs from `text` where trailing zeros of the fraction are dropped, digits past the ninth
    // are cut rather than rounded, and +00:00 turns into Z.
    const char* written;
  };
  const Case cases[] = {
      {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T12:00:00.500+02:00", "2024-05-01T12:00:00.5+02:00"},
      {"2024-05-01T00:00:00.123456789-01:30", "2024-05-01T00:00:00.123456789-01:30"},
      {"2024-05-01T10:00:00.1234567899Z", "2024-05-01T10:00:00.123456789Z"},  // past nanoseconds
      {"2024-05-01T10:00:00.000Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00+00:00", "2024-05-01T10:00:00Z"},
      {"2024-03-01T00:30:00+01:00", "2024-03-01T00:30:00+01:00"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatRfc3339(parseRfc3339(c.text)), c.written) << c.text;
  // The same instant, whatever offset it was written with.
  EXPECT_EQ(parseRfc3339("2024-03-01T00:30:00+01:00").seconds,
            parseRfc3339("2024-02-29T23:30:00Z").seconds);
  // A default PointInTime is the first instant of year 1 at offset zero, which is why a release
  // without a date prints this text.
  EXPECT_EQ(formatRfc3339(PointInTime{}), "0001-01-01T00:00:00Z");
  EXPECT_EQ(parseRfc3339("0001-01-01T00:00:00Z"), PointInTime{});

  // Besides the empty text, each entry breaks one rule, such as a space for the T, no offset, 30
  // February, hour 24, second 60, a point without digits, or text after the Z.
  for (const char* bad :
       {"", "2024-05-01 10:00:00Z", "2024-05-01T10:00:00", "2024-02-30T00:00:00Z",
        "2024-05-01T24:00:00Z", "2024-05-01T10:00:60Z", "2024-05-01T10:00:00.Z",
        "2024-05-01T10:00:00+0200", "2024-05-01T10:00:00Zjunk", "24-05-01T10:00:00Z"}) {
    // The message quotes the input unchanged, so the empty text shows as a bare pair of quotes.
    EXPECT_EQ(errorOf([&] { parseRfc3339(bad); }),
              std::string("cannot parse \"") + bad + "\" as an RFC 3339 time");
  }
}

// A null decodes to the empty value of whatever is expected in its place: an empty list at the
// top, an empty release in the list, an empty asset in assets. Any other wrong type is an error.
TEST(DecodeReleases, FirstValueOnlyAndTheDecodersOwnErrors) {
  // What a release without any fields encodes to: the members are all written, and assets is an
  // empty array rather than null.
  const std::string zero =
      R"({"tag_name":"","name":"","body":"","published_at":"0001-01-01T00:00:00Z","html_url":"",)"
      R"("assets":[]})";
  struct Case {
    const char* body;
    std::string result;  // the page's JSON, or the error text
  };
  const Case cases[] = {
      {"[]", "[]"},
      {" null ", "[]"},
      {"[] and then anything", "[]"},
      {"[null, {}]", "[" + zero + "," + zero + "]"},
      {R"([{"tag_name":"v1","assets":[null]}])",
       R"([{"tag_name":"v1","name":"","body":"","published_at":"0001-01-01T00:00:00Z",)"
       R"("html_url":"","assets":[{"name":"","browser_download_url":""}]}])"},
      {"<html>rate limited</html>",
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: '<'"},
      {"",
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {R"({"message":"x"})", "[json.exception.type_error.302] type must be array, but is object"},
      {"[1]", "[json.exception.type_error.302] type must be object, but is number"},
      {R"([{"name":5}])", "[json.exception.type_error.302] type must be string, but is number"},
      {R"([{"assets":{}}])", "[json.exception.type_error.302] type must be array, but is object"},
      {R"([{"published_at":"yesterday"}])", R"(cannot parse "yesterday" as an RFC 3339 time)"},
  };
  for (const Case& c : cases) {
    std::string result;
    // Success and failure end up in the same string, so one table holds both kinds; a case that
    // wrongly succeeds shows its JSON in the mismatch.
    try {
      result = pageJson(decodeReleases(c.body));
    } catch (const std::exception& e) {
      result = e.what();
    }
    EXPECT_EQ(result, c.result) << c.body;
  }
}

// Members are built in declaration order, so temp has to come before cache, whose value is a path
// inside it. The cache folder itself is not made here; fetchReleases has to cope with its absence.
class FetchReleases : public ::testing::Test {
 protected:
  TempFolder temp;
  ScopedVariable cache{"XDG_CACHE_HOME", (temp.path() / "cache").string()};
  LoopbackServer server;
};

TEST_F(FetchReleases, DecodesTheListAndEncodesItForThePage) {
  // The body mixes fields that the decoder ignores (url, id, draft) with nulls, a missing html_url
  // and text after the list. Null and absent must both end as the empty value.
  server.answer("/repos/quorvalix/game/releases", 200, R"([
    {"url": "https://api.test/1", "id": 7, "tag_name": "v1.2.0", "name": "Spring", "draft": false,
     "body": "## Notes\n- faster \"loading\"", "published_at": "2024-05-01T12:00:00.500+02:00",
     "html_url": "https://example.test/r/1",
     "assets": [{"id": 1, "name": "game.zip", "size": 5, "digest": "sha256:00ff",
                 "browser_download_url": "https://dl.test/game.zip"},
                {"name": "notes.txt", "browser_download_url": "https://dl.test/notes.txt"}]},
    {"tag_name": "v1.1.0", "name": null, "body": null, "published_at": null, "assets": null}
  ] {"this": "is never read")");

  const std::vector<Release> releases = fetchReleases(server.base(), "quorvalix/game");
  // An assertion rather than an expectation, since the lines below index into the list and must
  // not run on a shorter one.
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[0].TagName, "v1.2.0");
  EXPECT_EQ(releases[0].Body, "## Notes\n- faster \"loading\"");
  ASSERT_EQ(releases[0].Assets.size(), 2u);
  EXPECT_EQ(releases[0].Assets[0].BrowserDownloadURL, "https://dl.test/game.zip");
  EXPECT_EQ(releases[0].Assets[0].Digest, "sha256:00ff");  // kept, but not sent to the page
  EXPECT_EQ(releases[0].Assets[1].Digest, "");
  EXPECT_EQ(releases[0].Assets[0].Size, 5);  // for the command line's transfer rate; not sent
  // The second asset has no size in the list; -1 keeps that apart from a real size of 0.
  EXPECT_EQ(releases[0].Assets[1].Size, -1);
  EXPECT_EQ(releases[1].Name, "");
  EXPECT_EQ(releases[1].PublishedAt, PointInTime{});
  // The first date keeps its +02:00 on the way to the page, with .500 shortened to .5; the null
  // date becomes year 1 and the null assets an empty array.
  EXPECT_EQ(pageJson(releases),
            R"([{"tag_name":"v1.2.0","name":"Spring","body":"## Notes\n- faster \"loading\"",)"
            R"("published_at":"2024-05-01T12:00:00.5+02:00","html_url":"https://example.test/r/1",)"
            R"("assets":[{"name":"game.zip","browser_download_url":"https://dl.test/game.zip"},)"
            R"({"name":"notes.txt","browser_download_url":"https://dl.test/notes.txt"}]},)"
            R"({"tag_name":"v1.1.0","name":"","body":"","published_at":"0001-01-01T00:00:00Z",)"
            R"("html_url":"","assets":[]}])");

  const auto seen = server.seen();
  // One call makes one request here, so no further page of the list is asked for.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/repos/quorvalix/game/releases");
  EXPECT_EQ(seen[0].accept, "application/vnd.github+json");
  EXPECT_TRUE(seen[0].userAgent.starts_with("libcurl/")) << seen[0].userAgent;  // the client's own
}

// The body enters the message unaltered: the line feed that ends the 403 body stays, and the empty
// 500 body leaves the text ending in a colon and a space.
TEST_F(FetchReleases, AnyOtherStatusFailsWithTheBodyAsReceived) {
  struct Case {
    std::string repo;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"o/missing", 404,
       R"({"message":"Not Found","documentation_url":"https://docs.github.com/rest"})"},
      {"o/limited", 403, "{\"message\":\"API rate limit exceeded for 127.0.0.1.\"}\n"},
      {"o/broken", 500, ""},
      {"o/created", 201, "[]"},  // a good list, but not a 200
  };
  // Each repository has its own path, so one server can hold all the answers before the first
  // fetch.
  for (const Case& c : cases) server.answer("/repos/" + c.repo + "/releases", c.status, c.body);
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { fetchReleases(server.base(), c.repo); }),
              "github api returned " + std::to_string(c.status) + ": " + c.body);
  }
}

// The decoder's text comes through without a prefix, unlike a refused status. That it names '<'
// shows the body was handed to the decoder in spite of its text/html type.
TEST_F(FetchReleases, ABodyThatIsNotJsonFailsWithTheDecodersText) {
  server.answer("/repos/o/r/releases", 200, "<!doctype html>", "text/html");
  EXPECT_EQ(errorOf([&] { fetchReleases(server.base(), "o/r"); }),
            "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
            "parsing value - invalid literal; last read: '<'");
}

TEST_F(FetchReleases, FollowsRedirects) {
  // Registered on the routes directly because the answer is a redirect rather than a fixed status
  // and body.
  server.routes().Get("/repos/o/old/releases", [](const httplib::Request&, httplib::Response& r) {
    r.set_redirect("/repos/o/new/releases", 302);
  });
  server.answer("/repos/o/new/releases", 200, R"([{"tag_name":"v3"}])");
  const auto releases = fetchReleases(server.base(), "o/old");
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0].TagName, "v3");
  const auto seen = server.seen();
  // Both hops go to the same server, so the log holds the request for the old name and then the
  // one for the new name.
  ASSERT_EQ(seen.size(), 2u);
  // The second hop must carry the Accept header too, not just the request that was redirected.
  EXPECT_EQ(seen[1].accept, "application/vnd.github+json");
}

// A list whose ETag is its tag; it answers 304 to a request that names the list it has now.
struct ConditionalList {
  // Both counters are raised in the request handler while the test reads them from its own thread,
  // hence the atomics.
  std::atomic<int> requests{0};
  std::atomic<int> notModified{0};
  std::string tag = "v1";
  std::mutex mutex;
  // The If-None-Match value of each request in order of arrival, with an empty string where the
  // header was absent.
  std::vector<std::string> conditions;

  // The handler captures `this`, so no request may reach the route once the list object is gone.
  void serve(LoopbackServer& server, const std::string& repo) {
    server.routes().Get("/repos/" + repo + "/releases", [this](const httplib::Request& request,
                                                               httplib::Response& response) {
      ++requests;
      // The quotes are part of an ETag's value, so tag v1 is sent and compared as "v1" with its
      // quotes.
      const std::string etag = "\"" + tag + "\"";
      {
        std::lock_guard lock(mutex);
        conditions.push_back(request.get_header_value("If-None-Match"));
      }
      // Set before the condition is looked at, so the 304 carries the ETag as well as the 200.
      response.set_header("ETag", etag);
      // A request without the header yields an empty string, which cannot equal an ETag that has
      // at least its two quotes.
      if (request.get_header_value("If-None-Match") == etag) {
        ++notModified;
        response.status = 304;
        // Leaves the 304 without a body, so the client can get the list from nowhere but its kept
        // copy.
        return;
      }
      // The tag is also the release's tag_name, so the decoded list tells which state of the
      // server it came from.
      response.set_content(R"([{"tag_name":")" + tag + R"("}])", "application/json");
    });
  }
};

std::vector<std::string> tagsOf(const std::vector<Release>& releases) {
  std::vector<std::string> tags;
  for (const Release& release : releases) tags.push_back(release.TagName);
  return tags;
}

// Traces four calls for o/game: the first has nothing kept and sends no condition, the second
// sends "v1" and gets a 304, the third sends "v1" to a list that is now v2 and gets a full answer,
// and the fourth sends "v2" and gets a 304.
TEST_F(FetchReleases, AnUnchangedListComesFromTheKeptCopy) {
  ConditionalList game;
  game.serve(server, "o/game");
  ConditionalList launcher;
  launcher.tag = "v9";
  launcher.serve(server, "o/launcher");

  EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/game")), std::vector<std::string>{"v1"});
  EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/game")), std::vector<std::string>{"v1"});
  // Together with the right tag from the second call, this shows that the list was read from the
  // cache.
  EXPECT_EQ(game.notModified, 1);
  // Each list keeps its own copy.
  EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/launcher")), std::vector<std::string>{"v9"});
  EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/launcher")), std::vector<std::string>{"v9"});
  EXPECT_EQ(launcher.notModified, 1);
  // A new release replaces the kept copy.
  game.tag = "v2";
  EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/game")), std::vector<std::string>{"v2"});
  EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/game")), std::vector<std::string>{"v2"});
  EXPECT_EQ(game.requests, 4);
  // One 304 for each tag; the call right after the change must not be among them.
  EXPECT_EQ(game.notModified, 2);
  EXPECT_EQ(game.conditions, (std::vector<std::string>{"", "\"v1\"", "\"v1\"", "\"v2\""}));
  // Two lists leave two files: the v2 answer took the place of the v1 copy instead of adding a
  // third.
  EXPECT_EQ(filesIn(temp.path() / "cache" / "QuorvalixLauncher").size(), 2u);
}

TEST_F(FetchReleases, ACacheThatCannotBeUsedOnlyLosesTheCache) {
  ConditionalList list;
  list.serve(server, "o/r");
  // `spoil` gets the cache folder; every call still answers, but asks without a condition.
  const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
      {"the cache folder is a file",
       [](const std::filesystem::path& cache) { writeFile(cache, "not a folder"); }},
      {"the kept copy is garbage",
       [this](const std::filesystem::path& cache) {
         // Fills the cache first, so that there is a file to spoil.
         fetchReleases(server.base(), "o/r");  // kept
         const std::filesystem::path folder = cache / "QuorvalixLauncher";
         // The object stops after its first key, so the copy cannot be parsed and gives no ETag to
         // send.
         for (const std::string& name : filesIn(folder)) writeFile(folder / name, "{\"url\":");
       }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    // Each case has a folder of its own, so the plain file from the first cannot affect the
    // second; cache-1 is used again at the end.
    const std::filesystem::path cache = temp.path() / ("cache-" + std::to_string(i));
    // Has to be set before the case runs, because the garbage case fetches once itself and that
    // copy must land in this folder.
    ScopedVariable variable("XDG_CACHE_HOME", cache.string());
    cases[i].second(cache);
    // Taken after the spoiling, so that requests made there are not counted.
    const int before = list.notModified;
    EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/r")), std::vector<std::string>{"v1"});
    // An unchanged count means the server sent the full list, so no condition was met.
    EXPECT_EQ(list.notModified, before);
  }
  // The garbage was replaced by the good answer: the next call is conditional again.
  ScopedVariable variable("XDG_CACHE_HOME", (temp.path() / "cache-1").string());
  EXPECT_EQ(tagsOf(fetchReleases(server.base(), "o/r")), std::vector<std::string>{"v1"});
  // By now the server has had four requests: one with a file for a cache folder, two around the
  // garbage, and this last one, which alone got a 304.
  EXPECT_EQ(list.notModified, 1);
}

// The current time is passed in, so a relative Retry-After gives a fixed result: 12:00:00 plus 60
// seconds is 12:01:00.
TEST(RefusedRequestError, GivesStatusAndBodyThenWhenARateLimitResets) {
  const auto now =
      std::chrono::sys_days{std::chrono::year{2025} / 12 / 15} + std::chrono::hours(12);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    long status;
    Headers headers;
    std::string note;  // after "github api returned <status>: <body>"
  };
  // A 429 counts as a rate limit whatever its headers; a 403 needs Retry-After or no requests
  // remaining; 404 and 500 get no note even with such headers. Retry-After counts seconds from
  // now, while X-RateLimit-Reset is a Unix time, here 90 seconds past noon. The lower-case names
  // in the first row show that header names match in any letter case.
  const Case cases[] = {
      {403,
       {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "1765800090"}},
       " (rate limit, resets at 2025-12-15T12:01:30Z)"},
      {429, {{"Retry-After", "60"}}, " (rate limit, resets at 2025-12-15T12:01:00Z)"},
      // Retry-After wins: it is the service's advice for this very answer.
      {403,
       {{"Retry-After", "5"}, {"X-RateLimit-Reset", "1765800090"}},
       " (rate limit, resets at 2025-12-15T12:00:05Z)"},
      {429, {{"Retry-After", "Mon, 15 Dec 2025 12:00:00 GMT"}}, " (rate limit)"},  // unreadable
      {429, {}, " (rate limit)"},
      {403, {{"X-RateLimit-Remaining", "0"}}, " (rate limit)"},
      {403, {{"X-RateLimit-Remaining", "12"}, {"X-RateLimit-Reset", "1765800090"}}, ""},
      {403, {}, ""},
      {404, {{"X-RateLimit-Remaining", "0"}}, ""},
      {500, {{"Retry-After", "5"}}, ""},
  };
  const std::string body = R"({"message":"API rate limit exceeded for 127.0.0.1."})";
  for (const Case& c : cases) {
    net::HttpResponse answer;
    answer.status = c.status;
    answer.headers = c.headers;
    // The headers are printed on a mismatch because several cases share a status.
    EXPECT_EQ(refusedRequestError(answer, body, now),
              "github api returned " + std::to_string(c.status) + ": " + body + c.note)
        << c.status << " " << Json(c.headers).dump();
  }
}

TEST_F(FetchReleases, ARateLimitAnswerFailsWithItsBodyAndResetTime) {
  // The headers the service sends with a used-up limit.
  server.routes().Get("/repos/o/r/releases", [](const httplib::Request&, httplib::Response& r) {
    r.status = 403;
    r.set_header("X-RateLimit-Limit", "60");
    r.set_header("X-RateLimit-Remaining", "0");
    // An absolute time, so the expected text does not depend on the clock when the test runs, as
    // it would with Retry-After.
    r.set_header("X-RateLimit-Reset", "1765800090");
    r.set_header("X-RateLimit-Used", "60");
    r.set_header("X-RateLimit-Resource", "core");
    r.set_content(R"({"message":"API rate limit exceeded for 127.0.0.1."})", "application/json");
  });
  EXPECT_EQ(errorOf([&] { fetchReleases(server.base(), "o/r"); }),
            R"(github api returned 403: {"message":"API rate limit exceeded for 127.0.0.1."})"
            " (rate limit, resets at 2025-12-15T12:01:30Z)");
}

// An empty name gives an empty list instead of an error, and the server's log confirms that
// nothing was sent.
TEST_F(FetchReleases, AnEmptyRepositoryMakesNoRequest) {
  EXPECT_TRUE(fetchReleases(server.base(), "").empty());
  EXPECT_TRUE(server.seen().empty());
}

TEST(FetchReleasesTimeLimit, AServerThatNeverAnswersFailsAfterTenSeconds) {
  // The kernel accepts connections on a listening socket that nobody serves.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // Zeroed, so the port is 0 and bind lets the kernel choose a free one.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Without this a connection would be refused at once, and the call would fail without waiting
  // for its time limit.
  ASSERT_EQ(::listen(listener, 4), 0);
  // Writes the chosen port back into `address`, from which the base URL is built.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  const auto start = std::chrono::steady_clock::now();
  const std::string error = errorOf([&] { fetchReleases(base, "o/r"); });
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(listener);
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
  // The lower bound leaves 100 ms for timer rounding. The upper one is below twice the limit, so a
  // second full attempt after the first would fail here.
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::seconds(15));
}

}  // namespace
}  // namespace quorvalix
