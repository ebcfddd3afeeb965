/*
 * Reads the launcher's settings file into a JSON object and changes it one member at a time.
 * Reading turns every exception into default values with a `problem` text, whereas saving lets
 * errors through to the caller. A save reads the file again, alters one member and replaces the
 * whole file, all under one lock. The speed limit passes the same range check when it is stored
 * and when it is read back.
 */
#include "config/launcher_settings.hpp"

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sstream>

#include "config/config.hpp"
#include "core/text.hpp"
#include "platform/replace_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

// Keeps two changes in this process from each writing its own member over the other's.
std::mutex writing;

}  // namespace

std::string LauncherSettings::text(std::string_view name) const {
  const auto member = values.find(std::string(name));
  return member != values.end() && member->is_string() ? member->get<std::string>() : "";
}

std::int64_t LauncherSettings::downloadSpeedLimit() const {
  const auto member = values.find(std::string(kDownloadSpeedLimitSetting));
  if (member == values.end() || !member->is_number_integer()) return 0;
  const std::int64_t limit = member->get<std::int64_t>();
  // A hand-edited 500 is below the minimum of 10,000 and so reads as 0, no limit.
  return downloadSpeedLimitRefusal(limit) ? 0 : limit;
}

std::optional<std::string> downloadSpeedLimitRefusal(std::int64_t bytesPerSecond) {
  // Both bounds are allowed values themselves.
  if (bytesPerSecond == 0 ||
      (bytesPerSecond >= kMinDownloadSpeedLimit && bytesPerSecond <= kMaxDownloadSpeedLimit)) {
    return std::nullopt;
  }
  return "a download speed limit must be off (0) or from 0.01 MB/s to 10000 MB/s (" +
         std::to_string(kMinDownloadSpeedLimit) + " to " + std::to_string(kMaxDownloadSpeedLimit) +
         " bytes per second), not " + std::to_string(bytesPerSecond) + " bytes per second";
}

void saveDownloadSpeedLimit(std::int64_t bytesPerSecond) {
  if (auto refusal = downloadSpeedLimitRefusal(bytesPerSecond)) throw std::runtime_error(*refusal);
  saveLauncherSetting(kDownloadSpeedLimitSetting,
                      bytesPerSecond == 0 ? Json() : Json(bytesPerSecond));
}

fs::path launcherSettingsPath() {
  return configFilePath().parent_path() / std::string(kLauncherSettingsFile);
}

LauncherSettings loadLauncherSettings() {
  LauncherSettings settings;
  try {
    const fs::path path = launcherSettingsPath();
    std::error_code missing;
    if (!fs::exists(path, missing)) return settings;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // An empty file ends here too, since inserting no characters sets the stream's fail bit.
    if (!in || !(bytes << in.rdbuf())) {
      settings.problem = "cannot read " + utf8FromPath(path);
      return settings;
    }
    Json values = Json::parse(bytes.str(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a parse error yields a discarded value, which is not an object either,
    // so one check covers both cases.
    if (!values.is_object()) {
      settings.problem = utf8FromPath(path) + " is damaged: the defaults are used";
      return settings;
    }
    settings.values = std::move(values);
  } catch (const std::exception& e) {
    settings.problem = e.what();
  }
  return settings;
}

void saveLauncherSetting(std::string_view name, const Json& value) {
  std::lock_guard lock(writing);
  // Read inside the lock, so that a change another thread has just saved is kept.
  Json values = loadLauncherSettings().values;
  if (value.is_null()) {
    values.erase(std::string(name));
  } else {
    values[std::string(name)] = value;
  }
  // The text is complete before the file is touched, so a value that cannot be written as JSON
  // throws while the old file still stands.
  const std::string text = values.dump(2) + "\n";
  platform::replaceFileWithText(launcherSettingsPath(), fs::perms(0644), text);
}

}  // namespace quorvalix
