#include "net/background_sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/sha256_digest.hpp"

namespace quorvalix::net {
namespace {

std::string bytesOf(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + seed) % 251);
  return bytes;
}

struct Reset {};
using Step = std::variant<std::string, Reset>;

// The digest must cover exactly the bytes added since the last reset, however far the hashing
// thread lags behind: a queue of one block keeps the caller waiting on it, a long queue lets the
// resets arrive while blocks of the earlier run are still waiting or being hashed.
TEST(BackgroundSha256, CoversExactlyTheBytesSinceTheLastReset) {
  const std::string big = bytesOf(1 << 20, 1);
  std::vector<Step> manyThenReset;
  for (int i = 0; i < 200; ++i) manyThenReset.emplace_back(bytesOf(65536, i));
  manyThenReset.emplace_back(Reset{});
  manyThenReset.emplace_back(std::string("after"));

  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one empty block", {std::string()}},
      {"blocks of every size", {bytesOf(1, 2), bytesOf(63, 3), bytesOf(65536, 4), big}},
      {"reset first and last", {Reset{}, big, bytesOf(100, 5), Reset{}}},
      {"restart from zero with the same bytes", {bytesOf(150000, 0), Reset{}, bytesOf(300000, 0)}},
      {"many blocks queued, then a reset", manyThenReset},
      {"two resets in a row", {big, Reset{}, Reset{}, bytesOf(10, 6)}},
  };
  for (const std::size_t maxQueued :
       {std::size_t{1}, BackgroundSha256::kDefaultMaxQueued, std::size_t{1000}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", queue of " + std::to_string(maxQueued));
      BackgroundSha256 hash(maxQueued);
      std::string sinceReset;
      for (const Step& step : c.steps) {
        if (const auto* bytes = std::get_if<std::string>(&step)) {
          hash.add(*bytes);
          sinceReset += *bytes;
        } else {
          hash.reset();
          sinceReset.clear();
        }
      }
      EXPECT_EQ("sha256:" + hash.hex(), sha256Digest(sinceReset));
    }
  }
}

TEST(BackgroundSha256, GoesWithBlocksStillWaiting) {
  // A failed download drops its hash mid-way: nothing may hang or touch freed blocks.
  BackgroundSha256 hash(4);
  for (int i = 0; i < 4; ++i) hash.add(bytesOf(1 << 20, i));
}

}  // namespace
}  // namespace quorvalix::net
