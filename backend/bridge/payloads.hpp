#pragma once
// Payload records of the progress events, encoded with exactly these members in this order.
#include <cstdint>
#include <string>

#include "bridge/json.hpp"

namespace quorvalix {

inline constexpr std::string_view kDownloadProgressEvent = "install:download-progress";
inline constexpr std::string_view kMigrationProgressEvent = "install:migration-progress";
inline constexpr std::string_view kLauncherUpdateProgressEvent = "launcher:update-progress";
inline constexpr std::string_view kGameExitedEvent = "game:exited";

struct DownloadProgress {
  std::string stage;  // "downloading", "extracting" or "done"
  std::int64_t percent = 0;
};

struct LauncherUpdateProgress {
  std::string stage;  // "downloading" or "installing"
  std::int64_t percent = 0;
};

struct MigrationProgress {
  std::int64_t current = 0;
  std::int64_t total = 0;
  std::int64_t percent = 0;
  std::string file;  // relative to the old install folder, parts joined with backslashes
};

inline void to_json(Json& j, const DownloadProgress& p) {
  j = Json{{"stage", p.stage}, {"percent", p.percent}};
}
inline void to_json(Json& j, const LauncherUpdateProgress& p) {
  j = Json{{"stage", p.stage}, {"percent", p.percent}};
}
inline void to_json(Json& j, const MigrationProgress& p) {
  j = Json{{"current", p.current}, {"total", p.total}, {"percent", p.percent}, {"file", p.file}};
}

}  // namespace quorvalix
