#pragma once
// The second half of a self-update: the new launcher, started from its temporary file with the
// update-apply switch, moves itself onto the old launcher's path and starts it there.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvalix {

inline constexpr std::string_view kUpdateApplySwitch = "--quorvalix-update-apply";

// The target path when `arguments` (the command line after the program name) asks for the apply
// process: the switch, exactly, as the first argument, followed by a path. Further arguments are
// ignored.
std::optional<std::filesystem::path> updateApplyTarget(std::span<const std::string> arguments);

// Puts `source` in place of `target`: a rename where the system allows one, else a copy written
// beside the target and renamed over it, so a failed copy never leaves a broken target. The copy
// is executable; the source is then deleted if possible. Throws on failure.
void replaceExecutable(const std::filesystem::path& source, const std::filesystem::path& target);

// What applyLauncherUpdate needs from the system; tests replace pieces of it.
struct ApplyServices {
  std::function<std::filesystem::path()> ownExecutable;
  std::function<void(const std::filesystem::path&, const std::filesystem::path&)> replace;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<void(const std::filesystem::path&)> start;
  int attempts = 30;
  std::chrono::milliseconds pause{1000};

  static ApplyServices system();
};

// Replaces `target` with this executable, retrying while the old launcher still holds it, then
// starts `target` whatever happened. Nothing is reported: there is no window to report to.
void applyLauncherUpdate(const std::filesystem::path& target,
                         const ApplyServices& services = ApplyServices::system());

}  // namespace quorvalix
