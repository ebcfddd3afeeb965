#pragma once
// The launcher update's progress event and its payload record, which travels with exactly the
// members of kMembers, in that order; the page contract lists them from here.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/json.hpp"

namespace quorvalix {

inline constexpr std::string_view kLauncherUpdateProgressEvent = "launcher:update-progress";

struct LauncherUpdateProgress {
  std::string stage;  // "downloading" or "installing"
  std::int64_t percent = 0;

  static constexpr std::array<std::string_view, 2> kMembers{"stage", "percent"};
};

inline void to_json(Json& j, const LauncherUpdateProgress& p) {
  const auto& m = LauncherUpdateProgress::kMembers;
  j = Json{{m[0], p.stage}, {m[1], p.percent}};
}

}  // namespace quorvalix
