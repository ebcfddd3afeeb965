/*
 * Turns a version check into install sizes: 300 archive bytes give 600 needed, and an unknown size
 * leaves both -1.
 */
#include "install/download_size.hpp"

namespace quorvalix {

GameDownloadSize gameDownloadSize(const GameVersionCheck& check) {
  GameDownloadSize size;
  if (check.DownloadURL.empty()) return size;
  size.version = check.LatestVersion;
  if (check.DownloadSize >= 0) {
    size.downloadBytes = check.DownloadSize;
    size.neededBytes = check.DownloadSize * 2;
  }
  return size;
}

}  // namespace quorvalix
