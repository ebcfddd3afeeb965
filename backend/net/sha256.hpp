#pragma once
// SHA-256 of bytes fed in pieces, for checking a download against the feed's digest while it is
// written.
#include <memory>
#include <string>
#include <string_view>

namespace quorvalix::net {

// Not thread-safe: one hash per download.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Starts over, as if nothing had been added.
  void reset();
  void add(std::string_view bytes);
  // The digest of everything added since the last reset, as lower-case hex digits.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvalix::net
