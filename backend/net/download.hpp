#pragma once
// Streams a download to a file with progress: the game archive and the launcher update both come
// this way, each with its own file and its own progress event.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quorvalix::net {

inline constexpr std::chrono::milliseconds kDownloadTimeLimit = std::chrono::minutes(10);
inline constexpr long kDownloadMaxRedirects = 10;

// `received` × 100 ÷ `length`, rounded down; 0 when the length is unknown (negative) or zero.
std::int64_t downloadPercent(std::int64_t received, std::int64_t length);

struct Download {
  std::string url;
  // Gets every block of the body, at most kMaxBlock bytes, in order. Throwing ends the download.
  std::function<void(std::string_view block)> write;
  // Called after every block written, with the percent of the announced length received so far.
  std::function<void(std::int64_t percent)> progress;
  std::chrono::milliseconds timeLimit = kDownloadTimeLimit;  // the whole exchange, body included
  std::stop_token stop{};  // ends the download with the client's kTransferStopped
};

// GET with at most kDownloadMaxRedirects redirects and the environment's proxy settings. An answer
// other than 200 fails with "download failed: HTTP <status>" and writes nothing. Errors of the
// transport (time limit included) and of `write` pass through unchanged.
void download(const Download& request);

}  // namespace quorvalix::net
