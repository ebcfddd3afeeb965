#include "platform/launcher_asset.hpp"

namespace quorvalix::platform {

// The Linux edition is built for x86-64 only; a release carries it beside the Windows executable.
LauncherAssetNaming launcherAssetNaming() {
  return {.executableSuffix = "-linux-x86_64", .signatureSuffix = "-linux-x86_64.sig"};
}

}  // namespace quorvalix::platform
