#pragma once
// The first half of a self-update: download the newest launcher, prove it with its detached
// Ed25519 signature, start it as the apply process and quit.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "bridge/events.hpp"
#include "core/build_settings.hpp"
#include "platform/process.hpp"
#include "platform/temporary_file.hpp"

namespace quorvalix {

inline constexpr std::string_view kLauncherUpdateFilePrefix = "quorvalix-launcher-update-";
inline constexpr std::chrono::milliseconds kSignatureTimeLimit = std::chrono::seconds(10);
inline constexpr std::string_view kSignatureRefused =
    "update signature verification failed \u2014 refusing to install";

using UpdatePublicKey = std::array<unsigned char, 32>;

// What an update needs from outside the download; tests replace pieces of it.
struct LauncherUpdateServices {
  std::string publicKeyText{settings::kUpdatePublicKey};  // Base64, 44 characters
  std::function<std::filesystem::path()> ownExecutable;
  // Why this user cannot replace the given executable, or nothing (platform::replaceRefusal).
  std::function<std::optional<std::string>(const std::filesystem::path&)> replaceRefusal;
  std::function<void(const platform::ProcessStart&)> startProcess;

  static LauncherUpdateServices system();
};

// The whole update: first whether this user may replace the running executable at all (if not,
// it fails before anything is fetched), then the launcher check against `launcherRepo`, download
// with "launcher:update-progress" events, signature check, "installing" and the apply process
// started. The caller then quits, leaving the executable to the apply process. Throws with the
// first error; every failure, a stop request included, removes the downloaded file. The download
// is paced to `maxBytesPerSecond` when not 0.
void updateLauncher(EventSink& events, const std::string& launcherVersion, std::string_view apiBase,
                    std::string_view launcherRepo,
                    const LauncherUpdateServices& services = LauncherUpdateServices::system(),
                    std::stop_token stop = {}, std::int64_t maxBytesPerSecond = 0);

// "cannot update the launcher at <path>: <why and what to do>" when this user cannot replace the
// running executable, or nothing when an update could be put in place. The page asks it through
// the launcher check so that it never starts such an update by itself. Thread-safe when `services`
// are.
std::optional<std::string> launcherUpdateRefusal(const LauncherUpdateServices& services);

// Whether an update could be put in place: no refusal, and the running executable was found.
// Thread-safe when `services` are.
bool canUpdateLauncher(const LauncherUpdateServices& services) noexcept;

// Throws launcherUpdateRefusal's text, so that an update that could never be put in place is not
// started. Thread-safe when `services` are.
void requireReplaceableLauncher(const LauncherUpdateServices& services);

// Streams `url` into `file`, emitting "downloading" with the percent after every block written.
// With `digest` ("sha256:<hex>") a file that does not match it fails. A stop request ends the
// download early; `maxBytesPerSecond` paces it when not 0.
void downloadLauncherUpdate(EventSink& events, const std::string& url,
                            platform::TemporaryFile& file, const std::string& digest = {},
                            std::stop_token stop = {}, std::int64_t maxBytesPerSecond = 0);

// Decodes the built-in key text, afresh on every call.
UpdatePublicKey launcherUpdatePublicKey(std::string_view text = settings::kUpdatePublicKey);

// Fetches the Base64 signature at `signatureUrl` and verifies `bytes` against it with the key of
// `publicKeyText`. Throws when the update must not be installed, a stop request included.
void verifyLauncherUpdateSignature(const std::string& signatureUrl, std::string_view bytes,
                                   std::string_view publicKeyText = settings::kUpdatePublicKey,
                                   std::stop_token stop = {});

// Makes `downloaded` executable and starts it as the apply process, with the update-apply switch
// and the running launcher's resolved path. Does not wait for it.
void installLauncherUpdate(
    const std::filesystem::path& downloaded,
    const LauncherUpdateServices& services = LauncherUpdateServices::system());

}  // namespace quorvalix
