#include "core/byte_size.hpp"

#include <gtest/gtest.h>

namespace quorvalix {
namespace {

TEST(ByteSize, ReadsInDecimalUnitsWithOneDecimal) {
  struct Case {
    double bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 B"},
      {-5, "0 B"},
      {1, "1 B"},
      {999, "999 B"},
      {999.4, "999 B"},
      {999.5, "1.0 kB"},  // would print as "1000 B"
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},  // rounded to the nearest, not cut
      {16 * 1024 * 1024, "16.8 MB"},
      {999'949, "999.9 kB"},
      {999'950, "1.0 MB"},  // would print as "1000.0 kB"
      {1'200'000'000, "1.2 GB"},
      {1'999'999'999'999, "2.0 TB"},
      {5e15, "5000.0 TB"},  // the largest unit goes on counting
  };
  for (const Case& c : cases) EXPECT_EQ(byteSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace quorvalix
