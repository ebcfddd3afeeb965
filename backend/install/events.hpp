#pragma once
// The events of installing and moving the game, with their payload records. Each record travels
// with exactly the members of kMembers, in that order; the page contract lists them from here.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/json.hpp"

namespace quorvalix {

inline constexpr std::string_view kDownloadProgressEvent = "install:download-progress";
inline constexpr std::string_view kMigrationProgressEvent = "install:migration-progress";
// Checking and repairing the installed files; its payload is a DownloadProgress.
inline constexpr std::string_view kVerifyProgressEvent = "install:verify-progress";
// Once per install, update or repair that fetches anything, before its first byte of the game.
inline constexpr std::string_view kDownloadPlanEvent = "install:download-plan";

struct DownloadProgress {
  // Installing: "downloading", "extracting" or "done"; checking and repairing: "verifying",
  // "downloading" or "repairing".
  std::string stage;
  std::int64_t percent = 0;

  static constexpr std::array<std::string_view, 2> kMembers{"stage", "percent"};
};

struct DownloadPlan {
  bool delta = false;             // only the changed entries are fetched, not the whole archive
  std::int64_t fetchBytes = 0;    // what will be fetched; -1 when the host does not say
  std::int64_t archiveBytes = 0;  // the whole archive's size; -1 when unknown

  static constexpr std::array<std::string_view, 3> kMembers{"delta", "fetchBytes", "archiveBytes"};
};

struct MigrationProgress {
  std::int64_t current = 0;
  std::int64_t total = 0;
  std::int64_t percent = 0;
  // Relative to the old install folder, parts joined with the system's separator: a backslash on
  // Windows, "/" elsewhere.
  std::string file;

  static constexpr std::array<std::string_view, 4> kMembers{"current", "total", "percent", "file"};
};

inline void to_json(Json& j, const DownloadProgress& p) {
  const auto& m = DownloadProgress::kMembers;
  j = Json{{m[0], p.stage}, {m[1], p.percent}};
}
inline void to_json(Json& j, const DownloadPlan& p) {
  const auto& m = DownloadPlan::kMembers;
  j = Json{{m[0], p.delta}, {m[1], p.fetchBytes}, {m[2], p.archiveBytes}};
}
inline void to_json(Json& j, const MigrationProgress& p) {
  const auto& m = MigrationProgress::kMembers;
  j = Json{{m[0], p.current}, {m[1], p.total}, {m[2], p.percent}, {m[3], p.file}};
}

}  // namespace quorvalix
