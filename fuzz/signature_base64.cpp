// The signature's Base64: what decodes is exactly the canonical encoding of its bytes (with the
// allowed line ends removed); anything else is refused with a text.
#include <sodium.h>

#include <exception>
#include <string>
#include <vector>

#include "harness.hpp"
#include "selfupdate/base64.hpp"

using namespace quorvalix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzText(data, size);
  for (const char* ignore : {static_cast<const char*>(nullptr), "\r\n"}) {
    std::vector<unsigned char> bytes;
    try {
      bytes = decodeBase64(text, ignore);
    } catch (const std::exception& e) {
      FUZZ_CHECK(std::string_view(e.what()).starts_with("illegal base64 data at input byte "));
      continue;
    }
    std::string kept;
    for (const char c : text) {
      if (ignore == nullptr || (c != '\r' && c != '\n')) kept += c;
    }
    std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                        '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1);  // its NUL
    FUZZ_CHECK(encoded == kept);
  }
  return 0;
}
