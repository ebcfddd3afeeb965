// Windows runs its programs itself: no layer is needed, detected or started.
#include "platform/compatibility_layer.hpp"

#include <stdexcept>

namespace fs = std::filesystem;

namespace quorvalix::platform {

bool compatibilityLayersUsed() { return false; }

bool needsCompatibilityLayer(const fs::path&) { return false; }

// Agrees with the automatic choice below: the list is empty and nothing is picked.
std::vector<CompatibilityLayer> detectCompatibilityLayers() { return {}; }

std::optional<CompatibilityLayer> automaticCompatibilityLayer() { return std::nullopt; }

// Throws for every path, since no `CompatibilityLayer` could be returned that stands for a usable
// layer.
CompatibilityLayer compatibilityLayerAt(const fs::path&) {
  throw std::runtime_error("Windows starts the game itself: no compatibility layer is used");
}

// With no layer to keep data apart, the given folder comes back unchanged.
fs::path layerDataFolder(const CompatibilityLayer&, const fs::path& dataFolder) {
  return dataFolder;
}

bool layerNeedsPreparing(const CompatibilityLayer&, const fs::path&) { return false; }

void prepareLayer(const CompatibilityLayer&, const fs::path&, std::stop_token) {}

// The game's start settings pass through untouched, so its executable is launched directly.
ProcessStart throughLayer(const CompatibilityLayer&, const fs::path&, const ProcessStart& game) {
  return game;
}

void endLayerProcesses(const CompatibilityLayer&, const fs::path&) {}

}  // namespace quorvalix::platform
