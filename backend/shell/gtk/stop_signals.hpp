#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to close, delivered by the GLib main loop on its own
// thread, never in a signal handler, so the callback may do anything the loop's thread may.
#include <functional>
#include <vector>

namespace quorvalix {

class StopSignals {
 public:
  // `stop` runs on the default main context's thread at every such signal while this lives.
  explicit StopSignals(std::function<void()> stop);
  // Removes the handlers; a signal afterwards is left to the loop, which is no longer turning.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::function<void()> stop_;
  std::vector<unsigned> sources_;
};

}  // namespace quorvalix
