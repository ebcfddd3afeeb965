#pragma once
#include <optional>
#include <string_view>

namespace quorvalix {

// How the web view paints. Software painting (never) is the cheaper path where only a software
// GL rasteriser exists: GL compositing there costs both cores. With a real GPU the compositor
// keeps layers on the GPU and redraws only what moves.
enum class Acceleration { Never, OnDemand, Always };

// The choice for this machine: an explicit "never", "on-demand" or "always" (the environment
// variable QUORVALIX_ACCELERATION, for measuring) wins; otherwise GPU compositing when the
// machine has a GPU render node, software painting when it has none. Unknown texts are ignored.
Acceleration chooseAcceleration(std::optional<std::string_view> requested, bool hasGpuRenderNode);

}  // namespace quorvalix
