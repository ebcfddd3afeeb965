// The release list decoder: any body decodes or throws a decoder error; what decodes encodes and
// decodes again to the same releases.
#include <exception>

#include "feed/releases.hpp"
#include "harness.hpp"

using namespace quorvalix;

namespace {

bool sameReleases(const std::vector<Release>& a, const std::vector<Release>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Release &x = a[i], &y = b[i];
    if (x.TagName != y.TagName || x.Name != y.Name || x.Body != y.Body ||
        !(x.PublishedAt == y.PublishedAt) || x.HTMLURL != y.HTMLURL ||
        x.Assets.size() != y.Assets.size()) {
      return false;
    }
    for (std::size_t j = 0; j < x.Assets.size(); ++j) {
      if (x.Assets[j].Name != y.Assets[j].Name ||
          x.Assets[j].BrowserDownloadURL != y.Assets[j].BrowserDownloadURL) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Release> releases;
  try {
    releases = decodeReleases(fuzzText(data, size));
  } catch (const std::exception&) {
    return 0;
  }
  const std::string again = Json(releases).dump();
  FUZZ_CHECK(sameReleases(decodeReleases(again), releases));

  // Any time text either reads and writes back to a time that reads the same, or throws.
  for (const Release& release : releases) {
    const std::string written = formatRfc3339(release.PublishedAt);
    FUZZ_CHECK(parseRfc3339(written) == release.PublishedAt);
  }
  try {
    const PointInTime time = parseRfc3339(fuzzText(data, size));
    FUZZ_CHECK(parseRfc3339(formatRfc3339(time)) == time);
  } catch (const std::exception&) {
  }
  return 0;
}
