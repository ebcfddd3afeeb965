/*
 * Turns a requested text and the GPU probe's result into one painting mode; matching is exact, so
 * "Always" falls through to the probe.
 */
#include "shell/acceleration.hpp"

namespace quorvalix {

Acceleration chooseAcceleration(std::optional<std::string_view> requested, bool hasGpuRenderNode) {
  if (requested == "never") return Acceleration::Never;
  if (requested == "on-demand") return Acceleration::OnDemand;
  if (requested == "always") return Acceleration::Always;
  return hasGpuRenderNode ? Acceleration::OnDemand : Acceleration::Never;
}

}  // namespace quorvalix
