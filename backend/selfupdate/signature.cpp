// The signature half of the self-update: the built-in key and the detached Ed25519 signature.
#include <sodium.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "net/http_client.hpp"
#include "selfupdate/base64.hpp"
#include "selfupdate/update.hpp"

namespace quorvalix {

namespace {

// The signature server's refusal, which must not be wrapped again.
struct SignatureStatus : std::runtime_error {
  explicit SignatureStatus(long status)
      : std::runtime_error("fetch update signature: HTTP " + std::to_string(status)) {}
};

}  // namespace

// Passes a null ignore set, so even a trailing line break in the key text is refused. Decoding
// errors and a wrong length both throw.
UpdatePublicKey launcherUpdatePublicKey(std::string_view text) {
  std::vector<unsigned char> bytes;
  try {
    bytes = decodeBase64(text, nullptr);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("invalid embedded public key: ") + e.what());
  }
  UpdatePublicKey key;
  // The copy below has no bound of its own, so the length must match exactly.
  if (bytes.size() != key.size()) {
    throw std::runtime_error("invalid embedded public key size: " + std::to_string(bytes.size()));
  }
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// Returns only when the signature matches `bytes`; every other outcome throws. The key is decoded
// first, so a bad key fails before any request is made.
void verifyLauncherUpdateSignature(const std::string& signatureUrl, std::string_view bytes,
                                   std::string_view publicKeyText, std::stop_token stop) {
  const UpdatePublicKey key = launcherUpdatePublicKey(publicKeyText);

  std::string text;
  std::optional<long> status;  // known once the body arrives
  try {
    const net::HttpResponse answer = net::httpGet(
        {.url = signatureUrl, .timeLimit = kSignatureTimeLimit, .stop = std::move(stop)},
        [&](const net::HttpResponse& head, std::string_view block) {
          status = head.status;
          // Refuses an error page at its first block instead of collecting it as signature text.
          if (head.status != 200) throw SignatureStatus(head.status);
          text += block;
        });
    // An answer with an empty body never reaches the callback, so the status is taken here too,
    // before it is dereferenced below.
    status = answer.status;
  } catch (const SignatureStatus&) {
    // This handler must precede the general one, which would also catch SignatureStatus and add a
    // second prefix.
    throw;
  } catch (const std::exception& e) {
    // Before the body, the request failed; after its first block, the reading did.
    throw std::runtime_error((status ? "read update signature: " : "fetch update signature: ") +
                             std::string(e.what()));
  }
  if (*status != 200) throw SignatureStatus(*status);

  std::vector<unsigned char> signature;
  try {
    // Unlike the key, the signature text may contain line breaks.
    signature = decodeBase64(text, "\r\n");
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("invalid update signature encoding: ") + e.what());
  }
  // The length is tested first because the verification reads crypto_sign_BYTES from the pointer,
  // however short the vector is.
  if (signature.size() != crypto_sign_BYTES ||
      crypto_sign_verify_detached(signature.data(),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), key.data()) != 0) {
    throw std::runtime_error(std::string(kSignatureRefused));
  }
}

}  // namespace quorvalix
