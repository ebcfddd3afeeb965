#pragma once
#include <string_view>

#include "shell/asset_bundle.hpp"

namespace quorvalix {

// The built front end (frontend/dist) and its package manifest, linked into the executable.
const AssetBundle& launcherAssets();
std::string_view launcherAssetsManifest();

}  // namespace quorvalix
