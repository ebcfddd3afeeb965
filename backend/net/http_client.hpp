#pragma once
// A small HTTP(S) client over libcurl, shared by the release feed and the downloads. Every call
// uses its own connection state, so all functions are thread-safe and calls may overlap freely.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvalix::net {

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers{};     // "Name: value"
  std::chrono::milliseconds timeLimit{};  // for the whole request, body included; zero: none
  long maxRedirects = -1;                 // redirects followed at most; -1: libcurl's own limit
  std::chrono::seconds stallLimit{};  // a body that sends no byte for this long fails; zero: none
  // The body is received no faster than this on average, counted from its first byte (libcurl's
  // own pacing, held to the average by the client); zero: no limit.
  std::int64_t maxBytesPerSecond = 0;
  // Sends "Accept-Encoding: identity" and undoes any content encoding the server applies all the
  // same, so the sink gets the file's own bytes. Off: the body arrives exactly as sent.
  bool decodeContent = false;
  // A stop request ends the transfer within about a second, with kTransferStopped.
  std::stop_token stop{};
};

inline constexpr std::string_view kTransferStopped = "the transfer was stopped";

struct HttpResponse {
  long status = 0;
  std::int64_t contentLength = -1;  // as announced by the answer; -1 when not announced
  std::vector<std::pair<std::string, std::string>> headers{};  // of the final answer, in order
  std::string finalUrl{};  // the address that gave the final answer, after redirects

  // The value of the first header named `name` (in any case); empty when there is none.
  std::string header(std::string_view name) const;
};

// Receives the body of the final answer (after redirects) in blocks of at most kMaxBlock bytes,
// with the answer's status and announced length already filled in. Throwing ends the request and
// the exception reaches the caller of httpGet.
using BodySink = std::function<void(const HttpResponse& response, std::string_view block)>;
inline constexpr std::size_t kMaxBlock = 65536;

// GET with redirects followed and the User-Agent "libcurl/<version>". The environment's proxy
// variables (http_proxy, https_proxy, no_proxy...) apply, as libcurl reads them by default. Any
// status counts as an answer; throws only when no answer arrives (network, TLS, time limit, too
// many redirects), with libcurl's own text (as ConnectionBroken where that fits), or with whatever
// `sink` threw.
HttpResponse httpGet(const HttpRequest& request, const BodySink& sink);

// What httpGet throws when the connection could not be made, broke, or went silent (time limits
// included): a new try may do better. Every other failure is a plain std::runtime_error.
struct ConnectionBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HttpTextResponse : HttpResponse {
  std::string body;
};

// httpGet with the whole body collected.
HttpTextResponse httpGetText(const HttpRequest& request);

}  // namespace quorvalix::net
