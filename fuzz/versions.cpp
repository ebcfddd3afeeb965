// Version texts: comparison is a total order that ignores trailing zeros and the leading "v".
#include <string>

#include "feed/versions.hpp"
#include "harness.hpp"

using namespace quorvalix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzText(data, size);
  // Up to three versions, split at "|".
  std::string_view parts[3];
  std::size_t count = 0, start = 0;
  while (count < 3) {
    const std::size_t bar = text.find('|', start);
    parts[count++] = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  const std::string_view a = parts[0], b = count > 1 ? parts[1] : a, c = count > 2 ? parts[2] : b;

  const int ab = compareVersions(a, b);
  FUZZ_CHECK(ab >= -1 && ab <= 1);
  FUZZ_CHECK(compareVersions(b, a) == -ab);  // antisymmetric
  FUZZ_CHECK(compareVersions(a, a) == 0);    // reflexive
  const int bc = compareVersions(b, c);
  if (ab >= 0 && bc >= 0) FUZZ_CHECK(compareVersions(a, c) >= 0);  // transitive
  if (ab == 0 && bc == 0) FUZZ_CHECK(compareVersions(a, c) == 0);

  const auto numbers = parseVersionParts(a);
  if (!numbers.empty()) {
    // Trailing zeros and the leading "v" change nothing.
    const std::string trimmed = trimVersion(a);
    FUZZ_CHECK(compareVersions(a, trimmed + ".0") == 0);
    FUZZ_CHECK(compareVersions(a, trimmed + ".0.0") == 0);
    FUZZ_CHECK(compareVersions(a, "v" + trimmed) == 0);
    FUZZ_CHECK(parseVersionParts(trimmed) == numbers);
    // One more in the last number is newer (unless it would overflow).
    if (numbers.back() < INT64_MAX && numbers.back() >= 0) {
      std::string next;
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        next +=
            (i ? "." : "") + std::to_string(i + 1 == numbers.size() ? numbers[i] + 1 : numbers[i]);
      }
      FUZZ_CHECK(compareVersions(next, a) == 1);
    }
  }
  return 0;
}
