#include "install/download_size.hpp"

namespace quorvalix {

void to_json(Json& json, const GameDownloadSize& size) {
  const auto& m = GameDownloadSize::kMembers;
  json = Json{{m[0], size.version}, {m[1], size.downloadBytes}, {m[2], size.neededBytes}};
}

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
