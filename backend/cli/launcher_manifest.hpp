#pragma once
#include <string_view>

namespace quorvalix::cli {

// The front end's package manifest, whose `version` is the launcher's, built into the program
// (generated from frontend/package.json by the build).
std::string_view launcherManifest();

}  // namespace quorvalix::cli
