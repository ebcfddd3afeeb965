/*
 * Pairs the progress event's name with its payload record, whose field table ties each written
 * name to a member.
 */
#pragma once
// The launcher update's progress event and its payload record.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "bridge/record.hpp"

namespace quorvalix {

inline constexpr std::string_view kLauncherUpdateProgressEvent = "launcher:update-progress";

struct LauncherUpdateProgress {
  static constexpr std::string_view kContractName = "LauncherUpdateProgress";
  // emitProgress fills the record by position, so the member order matters.
  std::string stage;
  std::int64_t percent = 0;

  static constexpr auto kFields =
      std::tuple{textField("stage", &LauncherUpdateProgress::stage, "downloading|installing"),
                 field("percent", &LauncherUpdateProgress::percent)};
};

}  // namespace quorvalix
