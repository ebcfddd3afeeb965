// The options file: any text reads without a crash; what is read writes back and reads the same;
// and any one option the setter accepts reads back as itself (less white space ending the line).
#include <stdexcept>
#include <string>

#include "core/text.hpp"
#include "game/options.hpp"
#include "harness.hpp"

using namespace quorvalix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzText(data, size);
  try {
    const GameOpts opts = parseGameOpts(text);
    FUZZ_CHECK(parseGameOpts(formatGameOpts(opts)) == opts);
  } catch (const std::length_error&) {
    FUZZ_CHECK(size >= 64 * 1024);
  }

  // The input as one key and value, split at the first NUL.
  const std::size_t split = text.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string key(text.substr(0, split));
  const std::string value(text.substr(split + 1));
  try {
    checkGameOpt(key, value);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const GameOpts read = parseGameOpts(formatGameOpts({{key, value}}));
  // The reader drops white space at the end of a line, so the value's own goes too.
  const std::string guarded = "x" + value;
  const std::string expected(trimUnicodeSpace(guarded).substr(1));
  FUZZ_CHECK(read.size() == 1 && read.begin()->first == key && read.begin()->second == expected);
  return 0;
}
