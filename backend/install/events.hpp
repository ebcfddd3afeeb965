#pragma once
// The events of installing and moving the game, with their payload records.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "bridge/record.hpp"

namespace quorvalix {

inline constexpr std::string_view kDownloadProgressEvent = "install:download-progress";
inline constexpr std::string_view kMigrationProgressEvent = "install:migration-progress";
// Checking and repairing the installed files; its payload is a VerifyProgress.
inline constexpr std::string_view kVerifyProgressEvent = "install:verify-progress";
// Once per install, update or repair that fetches anything, before its first byte of the game.
inline constexpr std::string_view kDownloadPlanEvent = "install:download-plan";

struct DownloadProgress {
  static constexpr std::string_view kContractName = "DownloadProgress";
  std::string stage;
  std::int64_t percent = 0;

  static constexpr auto kFields =
      std::tuple{textField("stage", &DownloadProgress::stage, "downloading|extracting|done"),
                 field("percent", &DownloadProgress::percent)};
};

// Checking and repairing the installed files.
struct VerifyProgress {
  static constexpr std::string_view kContractName = "VerifyProgress";
  std::string stage;
  std::int64_t percent = 0;

  static constexpr auto kFields =
      std::tuple{textField("stage", &VerifyProgress::stage, "verifying|downloading|repairing"),
                 field("percent", &VerifyProgress::percent)};
};

struct DownloadPlan {
  static constexpr std::string_view kContractName = "DownloadPlan";
  bool delta = false;             // only the changed entries are fetched, not the whole archive
  std::int64_t fetchBytes = 0;    // what will be fetched; -1 when the host does not say
  std::int64_t archiveBytes = 0;  // the whole archive's size; -1 when unknown

  static constexpr auto kFields = std::tuple{field("delta", &DownloadPlan::delta),
                                             field("fetchBytes", &DownloadPlan::fetchBytes),
                                             field("archiveBytes", &DownloadPlan::archiveBytes)};
};

struct MigrationProgress {
  static constexpr std::string_view kContractName = "MigrationProgress";
  std::int64_t current = 0;
  std::int64_t total = 0;
  std::int64_t percent = 0;
  // Relative to the old install folder, parts joined with the system's separator: a backslash on
  // Windows, "/" elsewhere.
  std::string file;

  static constexpr auto kFields = std::tuple{
      field("current", &MigrationProgress::current), field("total", &MigrationProgress::total),
      field("percent", &MigrationProgress::percent), field("file", &MigrationProgress::file)};
};

}  // namespace quorvalix
