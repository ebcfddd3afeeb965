/*
 * Chooses WebKit's painting policy from the environment and the machine's render nodes, and sets
 * variables that keep GL out of set-up while a guard object lives. The policy comes first, since
 * its result decides whether the guard hides anything.
 */
#include "shell/gtk/painting.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "shell/acceleration.hpp"

namespace quorvalix {

namespace {

// A DRM render node means a GPU driver; without one, GL would run on a software rasteriser.
bool hasGpuRenderNode() {
  // With the error code, a missing or unreadable /dev/dri yields an empty range instead of
  // throwing, which counts as no GPU.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    // "renderD128" matches; "card0" does not.
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

WebKitHardwareAccelerationPolicy accelerationPolicyForThisMachine() {
  const char* requested = std::getenv("QUORVALIX_ACCELERATION");
  // The view points into the environment, so it is used up here, before anything changes a
  // variable.
  switch (chooseAcceleration(requested ? std::optional<std::string_view>(requested) : std::nullopt,
                             hasGpuRenderNode())) {
    case Acceleration::Always:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    case Acceleration::OnDemand:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    case Acceleration::Never:
      break;
  }
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

GlKeptFromSetUp::GlKeptFromSetUp(bool keep) {
  if (!keep) return;
  hide("GDK_GL", "disable");
  hide("__EGL_VENDOR_LIBRARY_FILENAMES", "");  // no EGL vendor: WebKit's display stays closed
}

GlKeptFromSetUp::~GlKeptFromSetUp() {
  // Only variables that hide() set itself are removed, so the player's own values survive.
  for (const char* name : hidden_) unsetenv(name);
}

void GlKeptFromSetUp::hide(const char* name, const char* value) {
  // A variable set to an empty text also counts as set and is left alone.
  if (std::getenv(name) != nullptr) return;
  setenv(name, value, 1);
  // Keeps the pointer, not a copy, so `name` must outlive this object, as the string literals
  // passed here do.
  hidden_.push_back(name);
}

}  // namespace quorvalix
