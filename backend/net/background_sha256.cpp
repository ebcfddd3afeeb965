#include "net/background_sha256.hpp"

namespace quorvalix::net {

BackgroundSha256::BackgroundSha256(std::size_t maxQueued)
    : maxQueued_(maxQueued == 0 ? 1 : maxQueued), thread_([this] { run(); }) {}

BackgroundSha256::~BackgroundSha256() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundSha256::add(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < maxQueued_; });
  std::string buffer;
  if (!spare_.empty()) {
    buffer = std::move(spare_.back());
    spare_.pop_back();
  }
  buffer.assign(bytes);
  queue_.push_back({std::move(buffer)});
  lock.unlock();
  changed_.notify_all();
}

void BackgroundSha256::reset() {
  {
    const std::lock_guard lock(mutex_);
    // What still waits would only be thrown away: dropped here, and the marker tells the thread
    // to forget what it has hashed already, the block in its hands included.
    for (Block& block : queue_) {
      if (!block.reset) spare_.push_back(std::move(block.bytes));
    }
    queue_.clear();
    queue_.push_back({.bytes = {}, .reset = true});
  }
  changed_.notify_all();
}

std::string BackgroundSha256::hex() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !hashing_; });
  if (failure_) std::rethrow_exception(failure_);
  return hash_.hex();  // the thread is idle until the next add
}

void BackgroundSha256::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (closing_) return;
    Block block = std::move(queue_.front());
    queue_.pop_front();
    hashing_ = true;
    lock.unlock();
    changed_.notify_all();  // room for the next block
    try {
      if (block.reset) {
        hash_.reset();
      } else {
        hash_.add(block.bytes);
      }
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    hashing_ = false;
    if (!block.reset && spare_.size() < maxQueued_) spare_.push_back(std::move(block.bytes));
    changed_.notify_all();  // hex() may be waiting for the thread to go idle
  }
}

}  // namespace quorvalix::net
