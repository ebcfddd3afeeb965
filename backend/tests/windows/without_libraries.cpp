// Link stand-ins for the functions whose libraries (libcurl, libzip, libsodium, OpenSSL) have no Windows
// build here. Tests that reach one fail with its text instead of the build failing to link.
#include <stdexcept>

#include "install/archive.hpp"
#include "net/http_client.hpp"
#include "net/sha256.hpp"
#include "selfupdate/update.hpp"

namespace quorvalix {

namespace {

[[noreturn]] void unavailable(const char* what) {
  throw std::logic_error(std::string(what) + " is not part of the Windows test build");
}

}  // namespace

namespace net {

HttpResponse httpGet(const HttpRequest&, const BodySink&) { unavailable("the HTTP client"); }
HttpTextResponse httpGetText(const HttpRequest&) { unavailable("the HTTP client"); }

// A download makes its hash before it connects: only using it fails.
struct Sha256::State {};
Sha256::Sha256() = default;
Sha256::~Sha256() = default;
void Sha256::reset() {}
void Sha256::add(std::string_view) { unavailable("the SHA-256 hash"); }
std::string Sha256::hex() { unavailable("the SHA-256 hash"); }

}  // namespace net

std::vector<ArchivedFile> extractZipWithProgress(const std::filesystem::path&,
                                                 const std::filesystem::path&, const EntryProgress&,
                                                 unsigned, std::stop_token,
                                                 const std::function<void()>&) {
  unavailable("the zip reader");
}

void rewriteZipFiles(const std::filesystem::path&, const std::filesystem::path&,
                     const std::vector<std::string>&, const EntryProgress&, std::stop_token) {
  unavailable("the zip reader");
}

UpdatePublicKey launcherUpdatePublicKey(std::string_view) { unavailable("the signature check"); }

void verifyLauncherUpdateSignature(const std::string&, std::string_view, std::string_view,
                                   std::stop_token) {
  unavailable("the signature check");
}

}  // namespace quorvalix
