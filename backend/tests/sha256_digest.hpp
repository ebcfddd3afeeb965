#pragma once
// The digest of some bytes as the release feed writes it: "sha256:<lower-case hex>".
#include <sodium.h>

#include <string>
#include <string_view>

namespace quorvalix {

inline std::string sha256Digest(std::string_view bytes) {
  unsigned char sum[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(sum, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, sum, sizeof sum);
  return std::string("sha256:") + hex;
}

}  // namespace quorvalix
