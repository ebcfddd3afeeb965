#pragma once
#include <string_view>

namespace quorvalix::platform {

// How a launcher release names the executable of this edition and its detached signature: an
// asset whose name ends with `executableSuffix` is the program, one ending with `signatureSuffix`
// its Base64 Ed25519 signature. The other editions' assets end otherwise and are never taken.
struct LauncherAssetNaming {
  std::string_view executableSuffix;
  std::string_view signatureSuffix;
};

// This edition's naming: ".exe" and ".exe.sig" on Windows, "-linux-x86_64" and
// "-linux-x86_64.sig" on Linux. Thread-safe.
LauncherAssetNaming launcherAssetNaming();

}  // namespace quorvalix::platform
