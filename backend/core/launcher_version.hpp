#pragma once
#include <string>
#include <string_view>

namespace quorvalix {

// The launcher's own version: the `version` member of the front end's package manifest. Empty when
// the manifest cannot be parsed or has no text `version`.
std::string parseLauncherVersion(std::string_view packageManifest);

}  // namespace quorvalix
