/*
 * Runs version trimming, parsing and comparison from one table, in which `op` picks the function
 * for each row. Trimming takes off surrounding white space and a single lower-case v; parsing
 * yields whole numbers, or nothing at all if one piece is bad.
 */
#include "feed/versions.hpp"

#include <gtest/gtest.h>

namespace quorvalix {
namespace {

// An empty list gives "[]", which is how the rows show an unreadable version.
std::string joined(const std::vector<std::int64_t>& parts) {
  std::string text;
  for (const auto part : parts) text += (text.empty() ? "" : ",") + std::to_string(part);
  return "[" + text + "]";
}

TEST(Versions, TrimParseAndCompare) {
  enum Op { Trim, Parts, Compare };
  struct Case {
    Op op;
    std::string a, b;  // b only for Compare
    std::string expected;
  };
  // Comparison goes by number, so 1.10 is above 1.9, and missing parts count as zero, so v1.2
  // equals 1.2.0. Parts may be negative, which puts -1 below 0.
  const Case cases[] = {
      {Trim, " v1.0 ", "", "1.0"},
      {Trim, "vv1", "", "v1"},
      {Trim, "v", "", ""},
      {Trim, "V1.2", "", "V1.2"},
      {Trim, "\tv2.0\r\n", "", "2.0"},
      {Trim, "", "", ""},

      {Parts, "v1.2.3", "", "[1,2,3]"},
      {Parts, "07.+3.-1", "", "[7,3,-1]"},
      {Parts, "9223372036854775807.-9223372036854775808", "",
       "[9223372036854775807,-9223372036854775808]"},
      {Parts, "9223372036854775808", "", "[]"},  // out of range
      {Parts, "1.2.3-beta", "", "[]"},           // one bad piece spoils all
      {Parts, "1..2", "", "[]"},
      {Parts, "1.", "", "[]"},
      {Parts, "+-1", "", "[]"},
      {Parts, "1_000", "", "[]"},
      {Parts, "1 .2", "", "[]"},
      {Parts, " v ", "", "[]"},

      {Compare, "v1.2", "1.2.0", "0"},
      {Compare, "1.10", "1.9", "1"},
      {Compare, "1.2", "1.2.1", "-1"},
      {Compare, "2", "1.99.99", "1"},
      {Compare, "1.2.3-beta", "1.2.2", "-1"},  // unreadable: all zeros
      {Compare, "V1.2", "0.1", "-1"},          // upper-case V stays, so unreadable
      {Compare, "1..2", "0", "0"},
      {Compare, "garbage", "", "0"},
      {Compare, "-1", "0", "-1"},
      {Compare, "007.1", "7.01", "0"},
      {Compare, "9223372036854775807", "9223372036854775806", "1"},
  };
  for (const Case& c : cases) {
    switch (c.op) {
      case Trim:
        EXPECT_EQ(trimVersion(c.a), c.expected) << "trim '" << c.a << "'";
        break;
      case Parts:
        EXPECT_EQ(joined(parseVersionParts(c.a)), c.expected) << c.a;
        break;
      case Compare:
        // The result is turned into text so that all three operations can share `expected`.
        EXPECT_EQ(std::to_string(compareVersions(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        // The rule is symmetric.
        EXPECT_EQ(compareVersions(c.b, c.a), -compareVersions(c.a, c.b)) << c.b << " vs " << c.a;
        break;
    }
  }
}

}  // namespace
}  // namespace quorvalix
