// The rates --limit-rate and `config limit-rate` take, in the page's decimal units.
#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/commands.hpp"

namespace quorvalix::cli {
namespace {

// K, M and G multiply by a thousand, a million and a thousand million, not by powers of 1024, so
// 0.25M is 250,000 bytes per second. K and M may be in either case and the number may start with
// its point. Both "off" and a zero give 0, which stands for no limit.
TEST(Rate, SuffixesCountInThousandsAsThePagesMegabytes) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"5M", 5'000'000},
      {"5m", 5'000'000},
      {"500K", 500'000},
      {"500k", 500'000},
      {"1.5M", 1'500'000},
      {"0.25M", 250'000},
      {"2G", 2'000'000'000},
      {"2000000", 2'000'000},
      {"10000", 10'000},
      {".5M", 500'000},
      {"10G", 10'000'000'000},
      {"off", 0},
      {"0", 0},
      {"0M", 0},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(parseRate(text), bytes) << text;
}

TEST(Rate, AnythingElseIsRefusedWithATextSayingWhatIsTaken) {
  // The ending shared by refusals of text that cannot be read as a rate at all.
  const std::string notARate =
      "; give bytes per second, with K for thousands (500K), M for millions (1.5M, MB/s as the "
      "launcher's window shows it) or G, or off for no limit";
  // A number that reads well but lies outside the limits gets this ending instead: 9K is 9,000,
  // below the least of 10,000.
  const std::string outOfRange =
      " is out of range: a download speed limit is off (0) or from 10K to 10G (0.01 MB/s to "
      "10000 MB/s)";
  const std::pair<const char*, std::string> cases[] = {
      {"", "not a rate: \"\"" + notARate},
      {"5X", "not a rate: \"5X\"" + notARate},
      {"5MB", "not a rate: \"5MB\"" + notARate},
      {"-5M", "not a rate: \"-5M\"" + notARate},
      {"1.2.3M", "not a rate: \"1.2.3M\"" + notARate},
      {"M", "not a rate: \"M\"" + notARate},
      {"1e6", "not a rate: \"1e6\"" + notARate},
      {"5 M", "not a rate: \"5 M\"" + notARate},
      {"OFF", "not a rate: \"OFF\"" + notARate},
      {"\x1b[2J", "not a rate: \"\\x1b[2J\"" + notARate},  // escaped for the terminal
      {"9K", "\"9K\"" + outOfRange},
      {"0.0000001M", "\"0.0000001M\"" + outOfRange},  // not off: it is no limit at all
      {"11G", "\"11G\"" + outOfRange},
      {"99999999999999999999999G", "\"99999999999999999999999G\"" + outOfRange},
  };
  for (const auto& [text, refusal] : cases) {
    try {
      // Reaching the next line means nothing was thrown; ADD_FAILURE records that and lets the
      // remaining cases run.
      parseRate(text);
      ADD_FAILURE() << text << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), refusal);
    }
  }
}

TEST(Rate, IsShownInThePagesUnits) {
  EXPECT_EQ(rateLimitText(0), "off");
  EXPECT_EQ(rateLimitText(5'000'000), "5.0 MB/s");
  EXPECT_EQ(rateLimitText(1'500'000), "1.5 MB/s");
  // Below a million the unit drops to kB, so this is not shown as 0.5 MB/s.
  EXPECT_EQ(rateLimitText(500'000), "500.0 kB/s");
}

}  // namespace
}  // namespace quorvalix::cli
