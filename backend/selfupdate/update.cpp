#include "selfupdate/update.hpp"

#include <stdexcept>

#include "selfupdate/events.hpp"
#include "core/text.hpp"
#include "feed/checks.hpp"
#include "jobs/job_runner.hpp"
#include "net/download.hpp"
#include "platform/executable.hpp"
#include "platform/launcher_asset.hpp"
#include "selfupdate/apply.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

void emitProgress(EventSink& events, const char* stage, std::int64_t percent) {
  events.emit(kLauncherUpdateProgressEvent, {Json(LauncherUpdateProgress{stage, percent})});
}

}  // namespace

LauncherUpdateServices LauncherUpdateServices::system() {
  return LauncherUpdateServices{
      .ownExecutable = [] { return platform::ownExecutablePath(); },
      .replaceRefusal =
          [](const fs::path& executable) { return platform::replaceRefusal(executable); },
      .startProcess = [](const platform::ProcessStart& start) { platform::startProcess(start); },
  };
}

void updateLauncher(EventSink& events, const std::string& launcherVersion, std::string_view apiBase,
                    std::string_view launcherRepo, const LauncherUpdateServices& services,
                    std::stop_token stop, std::int64_t maxBytesPerSecond) {
  requireReplaceableLauncher(services);
  const LauncherVersionCheck check =
      checkLauncherVersion(launcherVersion, apiBase, launcherRepo, stop);
  if (check.DownloadURL.empty()) throw std::runtime_error("no downloadable launcher update found");

  // Deleted by its destructor on every way out but the last. Named like the edition's asset: an
  // executable on Windows must end ".exe", and elsewhere it must not pretend to be one.
  platform::TemporaryFile file(kLauncherUpdateFilePrefix,
                               platform::launcherAssetNaming().executableSuffix);
  downloadLauncherUpdate(events, check.DownloadURL, file, check.DownloadDigest, stop,
                         maxBytesPerSecond);
  file.close();
  if (check.SignatureURL.empty()) throw std::runtime_error(std::string(kSignatureRefused));
  const std::string bytes = file.readBack();
  verifyLauncherUpdateSignature(check.SignatureURL, bytes, services.publicKeyText, stop);
  throwIfStopped(stop);
  emitProgress(events, "installing", 100);
  installLauncherUpdate(file.path(), services);
  // The apply process runs from the file and moves it into place.
  file.keep();
}

std::optional<std::string> launcherUpdateRefusal(const LauncherUpdateServices& services) {
  const fs::path self = services.ownExecutable();
  if (auto refusal = services.replaceRefusal(self)) {
    return "cannot update the launcher at " + utf8FromPath(self) + ": " + *refusal;
  }
  return std::nullopt;
}

bool canUpdateLauncher(const LauncherUpdateServices& services) noexcept {
  try {
    return !launcherUpdateRefusal(services);
  } catch (const std::exception&) {
    return false;  // UpdateLauncher would fail on the same error
  }
}

void requireReplaceableLauncher(const LauncherUpdateServices& services) {
  if (auto refusal = launcherUpdateRefusal(services)) throw std::runtime_error(*refusal);
}

void downloadLauncherUpdate(EventSink& events, const std::string& url,
                            platform::TemporaryFile& file, const std::string& digest,
                            std::stop_token stop, std::int64_t maxBytesPerSecond) {
  // The digest only guards the transfer: the signature is still required.
  net::download({
      .url = url,
      .write = [&file](std::string_view block) { file.write(block); },
      .progress = [&events](std::int64_t percent) { emitProgress(events, "downloading", percent); },
      .restart = [&file] { file.truncate(); },
      .digest = digest,
      .maxBytesPerSecond = maxBytesPerSecond,
      .stop = std::move(stop),
  });
}

void installLauncherUpdate(const fs::path& downloaded, const LauncherUpdateServices& services) {
  const fs::path self = services.ownExecutable();
  // Created 0644 like every download; the apply process runs from it.
  fs::permissions(downloaded, fs::perms(0755));
  services.startProcess({.executable = downloaded,
                         .arguments = {std::string(kUpdateApplySwitch), utf8FromPath(self)}});
}

}  // namespace quorvalix
