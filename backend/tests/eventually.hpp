#pragma once
// Waits for something another process or thread brings about.
#include <chrono>
#include <functional>
#include <thread>

namespace quorvalix {

// True as soon as `condition` holds, looking every 20 ms; false when `limit` passed first.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  for (auto end = std::chrono::steady_clock::now() + limit; !condition();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace quorvalix
