#pragma once
// The launcher's own settings, in launcher-settings.json beside config.json (whose fields stay as
// they are), shared by the window and the command line. One JSON object; members this launcher
// does not know are kept when it writes the file. A damaged file reads as the defaults, and the
// reading says why. Nothing is cached: every call reads the file afresh.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/json.hpp"

namespace quorvalix {

inline constexpr std::string_view kLauncherSettingsFile = "launcher-settings.json";

// The member naming the compatibility layer chosen to start a Windows game: its full path, or
// absent for "Automatic".
inline constexpr std::string_view kCompatibilityLayerSetting = "compatibilityLayer";

// The member holding the download speed limit in bytes per second; absent for no limit.
inline constexpr std::string_view kDownloadSpeedLimitSetting = "downloadSpeedLimit";
// The limits a player may set, in bytes per second (MB/s means 1,000,000 of them, as the page and
// the command line say): below 10 kB/s a game download would take days, above 10 GB/s no
// network is limited at all.
inline constexpr std::int64_t kMinDownloadSpeedLimit = 10'000;
inline constexpr std::int64_t kMaxDownloadSpeedLimit = 10'000'000'000;

struct LauncherSettings {
  Json values = Json::object();  // the file's object; empty when missing or damaged
  std::string problem;           // why the file was read as the defaults; empty when it was not

  // The member `name` when it is a text, else "".
  std::string text(std::string_view name) const;
  // The stored download speed limit in bytes per second; 0 (no limit) when absent, or when the
  // member is not a whole number within the limits (a file edited by hand).
  std::int64_t downloadSpeedLimit() const;
};

// launcher-settings.json in the configuration folder. Throws when that folder cannot be had.
std::filesystem::path launcherSettingsPath();

// The settings as they are on disk. Never throws: a missing file is the defaults, an unreadable or
// damaged one too, with `problem` set. Thread-safe.
LauncherSettings loadLauncherSettings();

// Sets `name` to `value` (null removes it), keeping every other member, and replaces the file
// whole. A damaged file is replaced by one holding just this setting. Throws the system's error.
// Thread-safe: overlapping changes are applied one after the other.
void saveLauncherSetting(std::string_view name, const Json& value);

// Why `bytesPerSecond` cannot be a download speed limit, or nothing when it can (0 is no limit).
std::optional<std::string> downloadSpeedLimitRefusal(std::int64_t bytesPerSecond);

// Stores `bytesPerSecond` as the download speed limit, 0 removing it. Throws the refusal's text
// and keeps the old limit, or throws the system's error. Thread-safe.
void saveDownloadSpeedLimit(std::int64_t bytesPerSecond);

}  // namespace quorvalix
