// The download hash on Windows: the system's own SHA-256 (CNG), which uses the processor's SHA
// instructions where it has them, so the Windows edition needs no OpenSSL.
#include "net/sha256.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstdio>
#include <stdexcept>

namespace quorvalix::net {

namespace {

[[noreturn]] void failed(const char* what, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
  throw std::runtime_error(std::string("sha-256 ") + what + " failed: " + code);
}

// One provider for the process: opening it is the costly part, and hashes made from it may be used
// on any thread.
BCRYPT_ALG_HANDLE provider() {
  static const BCRYPT_ALG_HANDLE handle = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    const NTSTATUS status =
        BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) failed("provider", status);
    return opened;
  }();
  return handle;
}

}  // namespace

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;

  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { reset(); }

Sha256::~Sha256() = default;

void Sha256::reset() {
  if (state_->hash) {
    BCryptDestroyHash(state_->hash);
    state_->hash = nullptr;
  }
  const NTSTATUS status = BCryptCreateHash(provider(), &state_->hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) failed("start", status);
}

void Sha256::add(std::string_view bytes) {
  // BCryptHashData takes at most 4 GiB at a time.
  constexpr std::size_t kMostAtOnce = 1u << 30;
  while (!bytes.empty()) {
    const std::size_t size = bytes.size() < kMostAtOnce ? bytes.size() : kMostAtOnce;
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    const NTSTATUS status = BCryptHashData(state_->hash, data, static_cast<ULONG>(size), 0);
    if (!BCRYPT_SUCCESS(status)) failed("update", status);
    bytes.remove_prefix(size);
  }
}

std::string Sha256::hex() {
  UCHAR sum[32];
  const NTSTATUS status = BCryptFinishHash(state_->hash, sum, sizeof sum, 0);
  if (!BCRYPT_SUCCESS(status)) failed("finish", status);
  // A finished hash takes no more data: start over, as the OpenSSL side leaves it undefined.
  reset();
  std::string text;
  char digits[3];
  for (UCHAR byte : sum) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

}  // namespace quorvalix::net
