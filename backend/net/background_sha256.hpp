#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/sha256.hpp"

namespace quorvalix::net {

// A Sha256 computed on a thread of its own from copies of the blocks added, so that a download
// receives and writes while the previous blocks are hashed. At most `maxQueued` blocks wait; `add`
// waits for room beyond that, so memory stays bounded when hashing is slower than the network.
// One caller thread at a time (the download's); the hashing thread is internal.
class BackgroundSha256 {
 public:
  static constexpr std::size_t kDefaultMaxQueued = 32;  // 2 MiB of the download's 64 KiB blocks

  explicit BackgroundSha256(std::size_t maxQueued = kDefaultMaxQueued);
  // Stops the hashing thread; blocks still waiting are dropped.
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  void add(std::string_view bytes);
  // Starts over: the digest covers only what is added after this call, whether or not the blocks
  // added before have been hashed yet.
  void reset();
  // Waits until every block added has been hashed, then the digest as Sha256::hex gives it.
  // Rethrows an error of the hashing thread.
  std::string hex();

 private:
  struct Block {
    std::string bytes;
    bool reset = false;  // not bytes: the hash starts over here
  };
  void run();

  const std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queue_;         // guarded by mutex_
  std::vector<std::string> spare_;  // emptied buffers for reuse; guarded by mutex_
  bool hashing_ = false;            // the thread holds a block; guarded by mutex_
  bool closing_ = false;            // guarded by mutex_
  std::exception_ptr failure_;      // guarded by mutex_
  Sha256 hash_;                     // the thread's while hashing_ or the queue is not empty
  std::thread thread_;              // last: started once everything above exists
};

}  // namespace quorvalix::net
