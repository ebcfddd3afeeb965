#pragma once
// Streams a download to a file with progress: the game archive and the launcher update both come
// this way, each with its own file and its own progress event. A dropped or stalled connection is
// resumed where it stopped, and a digest from the feed is checked while the bytes go by.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalix::net {

inline constexpr std::chrono::milliseconds kDownloadTimeLimit = std::chrono::minutes(10);
inline constexpr long kDownloadMaxRedirects = 10;
inline constexpr std::string_view kDigestMismatch = "download corrupted: sha-256 mismatch";

// `received` × 100 ÷ `length`, rounded down; 0 when the length is unknown (negative) or zero.
std::int64_t downloadPercent(std::int64_t received, std::int64_t length);

// Waits `pause`, or less when `stop` is requested first. Thread-safe.
void waitUnlessStopped(std::chrono::milliseconds pause, std::stop_token stop);

// How a download gets over a broken connection; tests shorten the times.
struct ResumePolicy {
  // One pause before each further try; their number is the number of tries after the first.
  std::vector<std::chrono::milliseconds> pauses{std::chrono::seconds(1), std::chrono::seconds(2),
                                                std::chrono::seconds(4), std::chrono::seconds(8),
                                                std::chrono::seconds(16)};
  std::chrono::seconds stallLimit = std::chrono::seconds(30);  // no byte for this long: a break
  std::function<void(std::chrono::milliseconds, std::stop_token)> wait = waitUnlessStopped;
};

struct Download {
  std::string url;
  // Gets every block of the body, at most kMaxBlock bytes, in order. Throwing ends the download.
  std::function<void(std::string_view block)> write;
  // Called after every block written, with the percent of the whole file received so far; it
  // never goes down, even when the file starts again from its first byte.
  std::function<void(std::int64_t percent)> progress;
  // Everything written so far must go: the server sends the file again from its first byte.
  // Needed by every download that may be resumed.
  std::function<void()> restart{};
  // The feed's digest of the file, "sha256:<hex>"; empty (or another algorithm): not checked.
  std::string digest{};
  // All tries and pauses together; with a speed limit, plus the time the file's announced length
  // takes at that speed, so that the player's own limit never makes a download fail.
  std::chrono::milliseconds timeLimit = kDownloadTimeLimit;
  // The player's download speed limit in bytes per second; zero: none.
  std::int64_t maxBytesPerSecond = 0;
  ResumePolicy resume{};
  // Bytes of the file an earlier run already wrote (one cut short by a stop, a crash or a kill):
  // the download goes on after them. `replayEarlier` hands them over again, in order, for the
  // digest; needed with a digest to check.
  std::int64_t earlierBytes = 0;
  std::function<void(const std::function<void(std::string_view block)>& add)> replayEarlier{};
  std::stop_token stop{};  // ends the download with the client's kTransferStopped
};

// GET with at most kDownloadMaxRedirects redirects and the environment's proxy settings, asking for
// the file without content encoding and undoing one the server applies all the same. An answer
// other than 200 fails with "download failed: HTTP <status>" and writes nothing. A transport
// failure (a dropped connection, a stall) is followed by a pause and a request for the rest
// (Range), as often as `resume` allows; a server that sends the whole file again, or another part
// of it, starts the file over. When no try is left, or no time, or a stop is requested, the last
// transport error passes through unchanged; errors of `write` end the download at once. With a
// sha-256 digest, a file that does not match it fails with kDigestMismatch once it is complete.
void download(const Download& request);

}  // namespace quorvalix::net
