/*
 * Supplies the Windows file suffixes; the signature's already includes `.exe`.
 */
#include "platform/launcher_asset.hpp"

namespace quorvalix::platform {

LauncherAssetNaming launcherAssetNaming() {
  return {.executableSuffix = ".exe", .signatureSuffix = ".exe.sig"};
}

}  // namespace quorvalix::platform
