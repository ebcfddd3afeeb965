/*
 * Reads one text member from a JSON manifest without throwing on malformed text: a failed parse
 * gives a discarded value, which is not an object.
 */
#include "core/launcher_version.hpp"

#include "bridge/json.hpp"

namespace quorvalix {

std::string parseLauncherVersion(std::string_view packageManifest) {
  const Json manifest = Json::parse(packageManifest, nullptr, /*allow_exceptions=*/false);
  if (!manifest.is_object()) return "";
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return "";
  return version->get<std::string>();
}

}  // namespace quorvalix
