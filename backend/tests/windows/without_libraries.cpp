// Link stand-ins for the functions whose libraries (libcurl, libzip, zlib, libsodium, OpenSSL) have
// no Windows build here. Tests that reach one fail with its text instead of the build failing to
// link.
#include <stdexcept>

#include "install/archive.hpp"
#include "install/archive_update.hpp"
#include "install/game_files.hpp"
#include "net/http_client.hpp"
#include "net/sha256.hpp"
#include "selfupdate/update.hpp"

namespace quorvalix {

namespace {

// Marked noreturn so that functions with a result can consist of this one call without a return
// statement. `what` completes the sentence that a failing test shows.
[[noreturn]] void unavailable(const char* what) {
  throw std::logic_error(std::string(what) + " is not part of the Windows test build");
}

}  // namespace

namespace net {

// The signatures have to match the headers exactly: with a different parameter list this would be
// another overload, and the real one would still be missing at link time. The parameters are
// unnamed because nothing reads them.
HttpResponse httpGet(const HttpRequest&, const BodySink&) { unavailable("the HTTP client"); }
HttpTextResponse httpGetText(const HttpRequest&) { unavailable("the HTTP client"); }

// A download makes its hash before it connects: only using it fails.
struct Sha256::State {};
// Constructor and destructor are defaulted here, below State, where that type is complete.
Sha256::Sha256() = default;
Sha256::~Sha256() = default;
// Does nothing and does not throw, so code that makes or resets a hash gets on to its next step.
void Sha256::reset() {}
// Feeding the hash or asking for its result throws, so no test can go on with a made-up digest.
void Sha256::add(std::string_view) { unavailable("the SHA-256 hash"); }
std::string Sha256::hex() { unavailable("the SHA-256 hash"); }

}  // namespace net

// Throws before touching the target folder, so a test that gets here finds no half-unpacked files.
std::vector<ArchivedFile> extractZipWithProgress(const std::filesystem::path&,
                                                 const std::filesystem::path&, const EntryProgress&,
                                                 unsigned, std::stop_token,
                                                 const std::function<void()>&,
                                                 const std::function<bool(const ArchivedFile&)>&) {
  unavailable("the zip reader");
}

void updateFromArchive(const std::filesystem::path&, const ArchiveAsset&, const std::string&,
                       const std::optional<std::vector<ArchivedFile>>&,
                       const std::vector<ArchivedFile>&, const ArchiveUpdateReport&,
                       std::stop_token, const net::ResumePolicy&, std::int64_t) {
  unavailable("the archive update");
}

// This and the two functions after it share one text, so a failing test names the feature and not
// which of the three was called.
GameFilesReport verifyFolder(const std::filesystem::path&, const std::function<void(std::int64_t)>&,
                             std::stop_token, unsigned,
                             const std::function<bool(const ArchivedFile&)>&) {
  unavailable("the check of installed files");
}
GameFilesReport verifyGameFiles(EventSink&, std::stop_token) {
  unavailable("the check of installed files");
}
GameFilesReport repairGameFiles(EventSink&, std::string_view, std::string_view, std::stop_token,
                                const net::ResumePolicy&, std::int64_t) {
  unavailable("the check of installed files");
}
// The conversion is needed for linking wherever a report is turned into JSON, even though no
// report can be produced here.
void to_json(Json&, const GameFilesReport&) { unavailable("the check of installed files"); }

// Making the key already fails, so a test does not get as far as comparing a signature with a
// made-up key.
UpdatePublicKey launcherUpdatePublicKey(std::string_view) { unavailable("the signature check"); }

void verifyLauncherUpdateSignature(const std::string&, std::string_view, std::string_view,
                                   std::stop_token) {
  unavailable("the signature check");
}

}  // namespace quorvalix
