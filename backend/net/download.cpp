#include "net/download.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/text.hpp"
#include "jobs/job_runner.hpp"
#include "net/http_client.hpp"
#include "net/background_sha256.hpp"

namespace quorvalix::net {

using namespace std::chrono;

namespace {

[[noreturn]] void failWithStatus(long status) {
  throw std::runtime_error("download failed: HTTP " + std::to_string(status));
}

// A partial answer for another part of the file than the one asked for: it cannot be used, but
// the next try may do better.
struct WrongRange : std::runtime_error {
  WrongRange() : std::runtime_error("download failed: HTTP 206") {}
};

// The hex digits of a "sha256:<hex>" digest, lower case; nothing for no digest or another kind.
std::optional<std::string> expectedSha256(std::string_view digest) {
  constexpr std::string_view kKind = "sha256:";
  if (!asciiLower(digest.substr(0, kKind.size())).starts_with(kKind)) return std::nullopt;
  return asciiLower(digest.substr(kKind.size()));
}

// The first byte and the file's whole length from "bytes <first>-<last>/<length>"; -1 for what
// the text does not give ("*" stands for an unknown length).
std::pair<std::int64_t, std::int64_t> contentRangeOf(const std::string& text) {
  long long first = -1;
  long long last = -1;
  long long length = -1;
  if (std::sscanf(text.c_str(), "bytes %lld-%lld/%lld", &first, &last, &length) < 2) first = -1;
  return {first, length};
}

// What the speed limit adds to a download's time limit: the time `length` bytes take at the limit.
milliseconds pacedTime(std::int64_t length, std::int64_t maxBytesPerSecond) {
  if (length <= 0 || maxBytesPerSecond <= 0) return milliseconds(0);
  return milliseconds(length / maxBytesPerSecond * 1000 +
                      length % maxBytesPerSecond * 1000 / maxBytesPerSecond);
}

}  // namespace

std::int64_t downloadPercent(std::int64_t received, std::int64_t length) {
  return length > 0 ? received * 100 / length : 0;
}

void waitUnlessStopped(milliseconds pause, std::stop_token stop) {
  sleepUnlessStopped(stop, pause);
}

void download(const Download& request) {
  const steady_clock::time_point start = steady_clock::now();
  const bool paced = request.maxBytesPerSecond > 0;
  // Moved on once an answer announces the file's length, when the download is paced.
  steady_clock::time_point deadline = start + request.timeLimit;
  const std::optional<std::string> expected = expectedSha256(request.digest);
  // Hashed beside the transfer: on a fast network the hashing costs as much CPU as receiving and
  // writing together. No thread at all without a digest to check.
  std::optional<BackgroundSha256> hash;
  if (expected) hash.emplace();
  std::int64_t received = request.earlierBytes;  // bytes of the file written so far
  std::int64_t length = -1;                      // the whole file's, when an answer told
  std::int64_t shown = 0;                        // the highest percent reported
  if (hash && received > 0)
    request.replayEarlier([&hash](std::string_view block) { hash->add(block); });

  const auto startOver = [&] {
    request.restart();
    if (hash) hash->reset();
    received = 0;
  };
  // Whether the answer to a request from byte `from` can be written from there on.
  const auto accept = [&](const HttpResponse& head, std::int64_t from) {
    if (head.status == 200) {
      if (from > 0) startOver();  // the whole file again: the Range was ignored
      length = head.contentLength;
      return;
    }
    if (head.status == 416 && from > 0) {
      // Nothing after what is written: the file on the server is not the one begun.
      startOver();
      throw WrongRange();
    }
    if (head.status != 206 || from == 0) failWithStatus(head.status);
    const auto [first, total] = contentRangeOf(head.header("Content-Range"));
    if (first != from) {
      startOver();
      throw WrongRange();
    }
    length = total >= 0 ? total : head.contentLength >= 0 ? from + head.contentLength : -1;
  };
  const auto paceDeadline = [&] {
    if (paced) {
      deadline = std::max(deadline,
                          start + request.timeLimit + pacedTime(length, request.maxBytesPerSecond));
    }
  };

  std::exception_ptr last;
  for (std::size_t tries = 0;; ++tries) {
    const std::int64_t from = received;
    std::vector<std::string> headers;
    if (from > 0) headers.push_back("Range: bytes=" + std::to_string(from) + "-");
    bool answered = false;
    try {
      const HttpResponse answer = httpGet(
          {.url = request.url,
           .headers = std::move(headers),
           // Never zero, which would mean no limit at all. A paced download's deadline is only
           // known once the length is: it is kept below, between blocks, and the stall limit
           // covers a server that sends nothing.
           .timeLimit = paced ? milliseconds(0)
                        : tries == 0
                            ? request.timeLimit
                            : std::max(milliseconds(1),
                                       duration_cast<milliseconds>(deadline - steady_clock::now())),
           .maxRedirects = kDownloadMaxRedirects,
           .stallLimit = request.resume.stallLimit,
           .maxBytesPerSecond = request.maxBytesPerSecond,
           .decodeContent = true,
           .stop = request.stop},
          [&](const HttpResponse& head, std::string_view block) {
            if (!answered) {
              answered = true;
              accept(head, from);
              paceDeadline();
            }
            if (paced && steady_clock::now() > deadline) {
              throw ConnectionBroken(
                  "download timed out after " +
                  std::to_string(duration_cast<seconds>(steady_clock::now() - start).count()) +
                  " s");
            }
            request.write(block);
            if (hash) hash->add(block);  // exactly the bytes written, once they are
            received += static_cast<std::int64_t>(block.size());
            shown = std::max(shown, downloadPercent(received, length));
            request.progress(shown);
          });
      // An answer without a body never reached the sink.
      if (!answered) accept(answer, from);
      paceDeadline();
      break;
    } catch (const WrongRange&) {
      last = std::current_exception();
    } catch (const ConnectionBroken&) {
      // Only the network's failures earn a new try: errors of `write` and answers end it here.
      last = std::current_exception();
    }
    // The last error stands when no try is left, there is no time for another or a stop is
    // requested.
    if (tries >= request.resume.pauses.size()) std::rethrow_exception(last);
    const milliseconds pause = request.resume.pauses[tries];
    if (request.stop.stop_requested() || steady_clock::now() + pause >= deadline) {
      std::rethrow_exception(last);
    }
    request.resume.wait(pause, request.stop);
    if (request.stop.stop_requested()) std::rethrow_exception(last);
  }

  if (hash && hash->hex() != *expected) {
    throw std::runtime_error(std::string(kDigestMismatch));
  }
}

}  // namespace quorvalix::net
