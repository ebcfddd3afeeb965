/*
 * Reads parts of a remote file through HTTP Range requests, each checked against its answer's head
 * before a byte reaches the sink. Both readTail and read go through request, which handles one
 * range and counts the bytes passed on, while the two callers deal with broken connections. The
 * first accepted answer fixes the file's size, ETag and Last-Modified; later answers must agree,
 * so that pieces of two versions are never joined. The address reached after redirects is also
 * kept from call to call.
 */
#include "net/range_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <exception>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "net/http_client.hpp"

namespace quorvalix::net {

namespace {

// A signed address that is no longer honoured: the file's own address gives a fresh one.
struct AddressRefused {};

bool refusesAddress(long status) {
  return status == 401 || status == 403 || status == 404 || status == 410;
}

// Both ends are inclusive, as in the header: a part holds last - first + 1 bytes.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};

// "bytes <first>-<last>/<total>"; nothing for any other form ("*" for the total included).
std::optional<ContentRange> contentRangeOf(const std::string& text) {
  unsigned long long first = 0, last = 0, total = 0;
  int used = 0;
  // %n is not counted in sscanf's result, and comparing it with the text's size refuses anything
  // trailing. "bytes 0-99/100" passes; "bytes 0-100/100" does not, since the last byte of 100 is
  // number 99.
  if (std::sscanf(text.c_str(), "bytes %llu-%llu/%llu%n", &first, &last, &total, &used) != 3 ||
      static_cast<std::size_t>(used) != text.size() || last < first || last >= total) {
    return std::nullopt;
  }
  return ContentRange{first, last, total};
}

}  // namespace

RangeReader::RangeReader(std::string assetUrl, Options options)
    : assetUrl_(std::move(assetUrl)), options_(std::move(options)) {}

// `done` grows as blocks are passed on and keeps its count when this throws, which is what lets
// read go on from the right byte. With `suffix`, `expectedFirst` is not looked at.
void RangeReader::request(const std::string& range, std::uint64_t expectedFirst,
                          std::uint64_t expectedLength, bool suffix, std::uint64_t& done,
                          const std::function<void(std::string_view block)>& sink) {
  // Runs at most twice: AddressRefused is thrown only for a remembered address, and the second
  // round uses assetUrl_.
  for (;;) {
    const bool fromAsset = resolvedUrl_.empty();
    bool answered = false;
    const auto check = [&](const HttpResponse& head) {
      if (refusesAddress(head.status) && !fromAsset) throw AddressRefused{};
      if (head.status == 200) {
        throw RangesUnavailable("the host sent the whole file when asked for a part of it");
      }
      if (head.status != 206) {
        throw RangesUnavailable("the host answered a part of the file with HTTP " +
                                std::to_string(head.status));
      }
      const std::string encoding = asciiLower(trimSpace(head.header("Content-Encoding")));
      if (!encoding.empty() && encoding != "identity") {
        throw RangesUnavailable("the host sent a part of the file encoded (" + encoding + ")");
      }
      const auto got = contentRangeOf(head.header("Content-Range"));
      // A suffix longer than the file gets the whole file: 100 bytes asked of a 40-byte file must
      // come as "bytes 0-39/40".
      const bool right =
          got &&
          (suffix ? got->last + 1 == got->total &&
                        got->last - got->first + 1 == std::min(expectedLength, got->total)
                  : got->first == expectedFirst && got->last + 1 == expectedFirst + expectedLength);
      if (!right) {
        throw RangesUnavailable("the host sent another part of the file than the one asked for");
      }
      const std::string etag = head.header("ETag");
      const std::string lastModified = head.header("Last-Modified");
      // Reached only by an answer that passed the checks above, so a refused one never sets the
      // reference. If the host sends neither ETag nor Last-Modified, the size alone is compared.
      if (size_ < 0) {
        size_ = static_cast<std::int64_t>(got->total);
        etag_ = etag;
        lastModified_ = lastModified;
      } else if (static_cast<std::uint64_t>(size_) != got->total || etag != etag_ ||
                 lastModified != lastModified_) {
        throw RangesUnavailable("the file changed on the host while it was being read");
      }
      resolvedUrl_ = head.finalUrl.empty() ? resolvedUrl_ : head.finalUrl;
    };
    try {
      const HttpResponse answer =
          httpGet({.url = fromAsset ? assetUrl_ : resolvedUrl_,
                   // The file's own bytes: an encoded body has other offsets than the file.
                   .headers = {"Range: " + range, "Accept-Encoding: identity"},
                   .maxRedirects = kDownloadMaxRedirects,
                   .stallLimit = options_.resume.stallLimit,
                   .maxBytesPerSecond = options_.maxBytesPerSecond,
                   .stop = options_.stop},
                  [&](const HttpResponse& head, std::string_view block) {
                    if (!answered) {
                      answered = true;
                      check(head);
                    }
                    received_ += block.size();
                    done += block.size();
                    sink(block);
                  });
      // Without a body the sink is never called, so the head is still unchecked here.
      if (!answered) check(answer);
      return;
    } catch (const AddressRefused&) {
      resolvedUrl_.clear();  // once more from the file's own address
    }
  }
}

// Asks only for what is missing: if read(1000, 500) breaks after 200 bytes, the next range is
// 1200-1499. A zero length sends no request, so `last` cannot wrap below zero.
void RangeReader::read(std::uint64_t first, std::uint64_t length,
                       const std::function<void(std::string_view block)>& sink) {
  std::uint64_t done = 0;
  for (std::size_t tries = 0; done < length; ++tries) {
    const std::uint64_t from = first + done;
    const std::uint64_t last = first + length - 1;
    const std::uint64_t before = done;
    try {
      request("bytes=" + std::to_string(from) + "-" + std::to_string(last), from, length - done,
              false, done, sink);
      if (done < length) throw ConnectionBroken("the answer ended early");
    } catch (const ConnectionBroken&) {
      // A try that brought bytes earns the pauses again: only a host that sends nothing runs out.
      if (done > before) tries = 0;
      if (tries >= options_.resume.pauses.size() || options_.stop.stop_requested()) throw;
      options_.resume.wait(options_.resume.pauses[tries], options_.stop);
      if (options_.stop.stop_requested()) throw;
    }
  }
}

std::string RangeReader::readTail(std::uint64_t length) {
  std::string tail;
  std::uint64_t done = 0;
  const auto keep = [&tail](std::string_view block) { tail.append(block); };
  for (std::size_t tries = 0;; ++tries) {
    try {
      request("bytes=-" + std::to_string(length), 0, length, true, done, keep);
      break;
    } catch (const ConnectionBroken&) {
      // Whatever reached `tail` stays, and the code below fetches what follows it.
      if (size_ >= 0) break;  // the size is known: the rest is an ordinary part
      done = 0;
      tail.clear();
      if (tries >= options_.resume.pauses.size() || options_.stop.stop_requested()) throw;
      options_.resume.wait(options_.resume.pauses[tries], options_.stop);
      if (options_.stop.stop_requested()) throw;
    }
  }
  // size_ is known on either way out of the loop. With a size of 1000, a length of 100 and 30
  // bytes kept, this reads 70 bytes from 930.
  const std::uint64_t whole = std::min(length, static_cast<std::uint64_t>(size_));
  if (tail.size() < whole) {
    read(static_cast<std::uint64_t>(size_) - whole + tail.size(), whole - tail.size(), keep);
  }
  return tail;
}

}  // namespace quorvalix::net
