// Parts of a file from a host that redirects to short-lived addresses: the right bytes, the
// signed address asked again while it works and replaced once refused, and every answer a delta
// cannot use refused rather than written.
#include "net/range_reader.hpp"

#include <gtest/gtest.h>

#include "tests/error_of.hpp"
#include "tests/net/range_host.hpp"
#include "tests/temp_folder.hpp"

namespace quorvalix {
namespace {

std::string readPart(net::RangeReader& reader, std::uint64_t first, std::uint64_t length) {
  std::string bytes;
  reader.read(first, length, [&bytes](std::string_view block) { bytes.append(block); });
  return bytes;
}

TEST(RangeReader, ReadsTheTailAndAnyPartGoingBackToTheFilesAddressOnceTheSignedOneIsRefused) {
  RangeHost host;
  const std::string file = noise(300'000, 9);
  host.publish(file);
  net::RangeReader reader(host.url(), {});
  EXPECT_EQ(reader.readTail(1000), file.substr(file.size() - 1000));
  EXPECT_EQ(reader.size(), 300'000);
  EXPECT_EQ(readPart(reader, 12345, 100'000), file.substr(12345, 100'000));
  EXPECT_EQ(readPart(reader, 0, 1), file.substr(0, 1));

  host.expireAllButNewest(1);
  host.publish(file);  // the same file; its old signed address is refused from now on
  EXPECT_EQ(readPart(reader, 299'999, 1), file.substr(299'999, 1));
  EXPECT_EQ(reader.received(), 1000u + 100'000 + 1 + 1);
  EXPECT_EQ(net::RangeReader(host.url(), {}).readTail(400'000), file);  // shorter than asked
}

TEST(RangeReader, AnswersADeltaCannotUseAreRefusedNotWritten) {
  const std::string file = noise(100'000, 4);
  const struct {
    RangeHost::Fault fault;
    std::string error;
  } cases[] = {
      {RangeHost::Fault::wholeForRanges,
       "the host sent the whole file when asked for a part of it"},
      {RangeHost::Fault::otherRange,
       "the host sent another part of the file than the one asked for"},
      {RangeHost::Fault::gzip, "the host sent a part of the file encoded (gzip)"},
      {RangeHost::Fault::changedTag, "the file changed on the host while it was being read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    RangeHost host;
    host.publish(file);
    host.fail(c.fault);
    net::RangeReader reader(host.url(), {});
    std::string written;
    const std::string error = errorOf([&] {
      reader.readTail(100);
      reader.read(10, 50, [&written](std::string_view block) { written.append(block); });
    });
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(written.empty());
    EXPECT_THROW(readPart(reader, 0, 10), net::RangesUnavailable);
  }
}

}  // namespace
}  // namespace quorvalix
