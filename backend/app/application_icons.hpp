#pragma once
#include "shell/asset_bundle.hpp"

namespace quorvalix {

// The application icon as PNG pictures ("/16.png" … "/256.png"), rendered from its drawing at
// build time and linked into the executable.
const AssetBundle& applicationIcons();

}  // namespace quorvalix
