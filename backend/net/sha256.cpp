#include "net/sha256.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace quorvalix::net {

// OpenSSL's SHA-256 uses the processor's SHA instructions where it has them: about six times
// libsodium's speed here, which is what keeps hashing from slowing a fast download down.
struct Sha256::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!state_->context) throw std::bad_alloc();
  reset();
}

Sha256::~Sha256() = default;

void Sha256::reset() {
  if (EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("sha-256 unavailable");
  }
}

void Sha256::add(std::string_view bytes) {
  EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size());
}

std::string Sha256::hex() {
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(state_->context.get(), sum, &size);
  std::string text;
  char digits[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", sum[i]);
    text += digits;
  }
  return text;
}

}  // namespace quorvalix::net
