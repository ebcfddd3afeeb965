#pragma once
// The app:// scheme: the built-in front end served from the executable, at app://main/ only.
#include <webkit2/webkit2.h>

#include "shell/asset_bundle.hpp"

namespace quorvalix {

// Main thread, before the first page loads. Serves `assets` (may be null: every request is then not
// found) under app://main/ in every view of `context`, and marks the scheme secure. `assets` must
// outlive `context`.
void registerAppScheme(WebKitWebContext* context, const AssetBundle* assets);

}  // namespace quorvalix
