#pragma once
// Base64 as the update key and signatures are written.
#include <string_view>
#include <vector>

namespace quorvalix {

// Standard Base64 with "=" padding. Characters of `ignore` (may be null) are skipped wherever they
// stand; any other character outside the alphabet throws "illegal base64 data at input byte <n>".
// Thread-safe.
std::vector<unsigned char> decodeBase64(std::string_view text, const char* ignore);

}  // namespace quorvalix
