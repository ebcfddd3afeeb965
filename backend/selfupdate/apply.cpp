#include "selfupdate/apply.hpp"

#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/replace_file.hpp"
#include "core/text.hpp"
#include "platform/executable.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

std::optional<fs::path> updateApplyTarget(std::span<const std::string> arguments) {
  if (arguments.size() < 2 || arguments[0] != kUpdateApplySwitch) return std::nullopt;
  return pathFromUtf8(arguments[1]);
}

void replaceExecutable(const fs::path& source, const fs::path& target) {
  try {
    platform::moveReplacing(source, target);
    return;
  } catch (const std::exception&) {
    // Across volumes, or the target is busy: try a copy.
  }
  // Beside the target and renamed over it, so a failed copy never leaves a broken launcher.
  platform::replaceFile(target, fs::perms(0755), [&source](const fs::path& staging) {
    fs::copy_file(source, staging, fs::copy_options::overwrite_existing);
  });
  std::error_code ignored;  // we are usually running from the source, which may not go away
  fs::remove(source, ignored);
}

ApplyServices ApplyServices::system() {
  return ApplyServices{
      .ownExecutable = [] { return platform::ownExecutablePath(); },
      .replace = [](const fs::path& from, const fs::path& to) { replaceExecutable(from, to); },
      .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
      .start = [](const fs::path& program) { platform::startProcess({.executable = program}); },
  };
}

void applyLauncherUpdate(const fs::path& target, const ApplyServices& services) {
  fs::path self;
  try {
    self = services.ownExecutable();
  } catch (const std::exception&) {
    return;  // without our own path there is nothing to move and nothing sensible to start
  }
  for (int attempt = 0; attempt < services.attempts; ++attempt) {
    try {
      services.replace(self, target);
      break;
    } catch (const std::exception&) {
      services.sleep(services.pause);
    }
  }
  try {
    services.start(target);
  } catch (const std::exception&) {
    // Nobody to tell: the player starts the launcher again by hand.
  }
}

}  // namespace quorvalix
