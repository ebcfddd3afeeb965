#include "config/launcher_settings.hpp"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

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
    if (!in || !(bytes << in.rdbuf())) {
      settings.problem = "cannot read " + utf8FromPath(path);
      return settings;
    }
    Json values = Json::parse(bytes.str(), nullptr, /*allow_exceptions=*/false);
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
  Json values = loadLauncherSettings().values;
  if (value.is_null()) {
    values.erase(std::string(name));
  } else {
    values[std::string(name)] = value;
  }
  const std::string text = values.dump(2) + "\n";
  platform::replaceFileWithText(launcherSettingsPath(), fs::perms(0644), text);
}

}  // namespace quorvalix
