#pragma once
// Reading parts of one file on a web host with Range requests, one range per request, each answer
// checked: the exact part asked for, the file's own bytes, the same file every time. Whatever the
// host does that makes a part unusable ends the reading with RangesUnavailable, never with bytes
// of the wrong place.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/download.hpp"

namespace quorvalix::net {

// The host cannot serve this file in parts: it answered a range with the whole file, with another
// part, in an encoding, with an unexpected status, or the file changed between two requests. A
// whole download may still work.
struct RangesUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RangeReader {
 public:
  struct Options {
    std::int64_t maxBytesPerSecond = 0;  // the player's download speed limit; 0: none
    ResumePolicy resume{};               // a broken answer continues from its last byte
    std::stop_token stop{};              // ends a read with the client's kTransferStopped
  };

  // `assetUrl` is the file's own address; it may redirect to short-lived addresses.
  RangeReader(std::string assetUrl, Options options);

  // Hands bytes [first, first + length) of the file to `sink`, in order and each once, in blocks
  // of at most kMaxBlock. Asks the address the last answer came from, and the file's own address
  // again when that one is refused (an expired signed address). Throws RangesUnavailable as above,
  // the network's error once its tries are spent, or what `sink` throws. Not thread-safe: one
  // read at a time.
  void read(std::uint64_t first, std::uint64_t length,
            const std::function<void(std::string_view block)>& sink);

  // The last `length` bytes of the file (all of it when shorter); learns the file's size.
  std::string readTail(std::uint64_t length);

  // The file's size; -1 until an answer has told it.
  std::int64_t size() const { return size_; }
  // Body bytes received so far, parts received twice counted twice.
  std::uint64_t received() const { return received_; }

 private:
  // One request for `range` ("bytes=a-b" or "bytes=-n"); returns the part's first byte.
  void request(const std::string& range, std::uint64_t expectedFirst, std::uint64_t expectedLength,
               bool suffix, std::uint64_t& done,
               const std::function<void(std::string_view block)>& sink);

  const std::string assetUrl_;
  const Options options_;
  std::string resolvedUrl_;  // where the last answer came from; empty: ask the asset's own
  std::int64_t size_ = -1;
  std::string etag_;
  std::string lastModified_;
  std::uint64_t received_ = 0;
};

}  // namespace quorvalix::net
