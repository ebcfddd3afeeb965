#include "selfupdate/base64.hpp"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace quorvalix {

std::vector<unsigned char> decodeBase64(std::string_view text, const char* ignore) {
  // A local static's initialisation runs once even when threads race to it.
  static const int initialised = sodium_init();
  if (initialised < 0) throw std::runtime_error("sodium_init failed");
  // libsodium reads bytes past ASCII as letters of the alphabet and would skip a NUL as if it were
  // in `ignore` (strchr finds the terminator): only the alphabet and `ignore` pass.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    if (!letter && (c == '\0' || ignore == nullptr || std::strchr(ignore, c) == nullptr)) {
      throw std::runtime_error("illegal base64 data at input byte " + std::to_string(i));
    }
  }
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), ignore, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    throw std::runtime_error("illegal base64 data at input byte " +
                             std::to_string(end ? end - text.data() : 0));
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace quorvalix
