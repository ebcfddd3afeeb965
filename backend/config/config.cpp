#include "config/config.hpp"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "bridge/json.hpp"
#include "platform/replace_file.hpp"
#include "core/text.hpp"
#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

constexpr const char* kGameExecutable = "Quorvalix.exe";

std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (!in || !(bytes << in.rdbuf())) return std::nullopt;
  return bytes.str();
}

// The file's fixed format: two-space indent, no line end after the closing brace, and <, > and &
// written as \u escapes.
std::string encodeConfig(const std::string& installDir) {
  const std::string text =
      Json{{"installDir", installDir}}.dump(2, ' ', false, Json::error_handler_t::replace);
  std::string out;
  for (const char c : text) {
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else
      out += c;
  }
  return out;
}

}  // namespace

fs::path configFilePath() {
  const fs::path folder = platform::applicationDataFolder() / "QuorvalixLauncher";
  platform::makeFolders(folder);
  return folder / "config.json";
}

std::string loadConfig() {
  try {
    const auto text = readWholeFile(configFilePath());
    if (!text) return "";
    const Json config = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!config.is_object()) return "";  // not JSON, or not an object
    const auto member = config.find("installDir");
    if (member == config.end() || !member->is_string()) return "";
    return member->get<std::string>();
  } catch (const std::exception&) {
    return "";
  }
}

void saveConfig(const std::string& installDir) {
  // Never in place: a crash must not leave a half-written file, and an overlapping read sees the
  // old file or the new one.
  platform::replaceFileWithText(configFilePath(), fs::perms(0644), encodeConfig(installDir));
}

fs::path legacyInstallDir() {
  return platform::applicationDataFolder() / "com.quorvalix-launcher.app" / "game" / "release";
}

std::string resolveInstallDir() {
  if (const std::string configured = loadConfig(); !configured.empty()) {
    platform::makeFolders(pathFromUtf8(configured));
    return configured;  // as stored, trailing separator and all
  }
  try {
    const fs::path legacy = legacyInstallDir();
    std::error_code lookupFailed;
    if (fs::exists(legacy / kGameExecutable, lookupFailed)) return utf8FromPath(legacy);
  } catch (const std::exception&) {
    // No application-data folder: there is no legacy folder to look at.
  }
  const fs::path fallback = platform::userProfileFolder() / "QuorvalixLauncher" / "Game";
  platform::makeFolders(fallback);
  return utf8FromPath(fallback);
}

std::string installedGameVersion() {
  const auto text = readWholeFile(pathFromUtf8(resolveInstallDir()) / kVersionMarker);
  return text ? std::string(trimSpace(*text)) : "";
}

}  // namespace quorvalix
