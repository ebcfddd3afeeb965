/*
 * Turns the stored choice of compatibility layer into the state shown to the player and into the
 * layer that starts the game. An empty choice means automatic, and other text is a path checked
 * both before it is stored and again at launch. Choosing saves first and then rebuilds the state
 * from the settings, so the caller gets what was really stored.
 */
#include "game/compatibility.hpp"

#include "config/launcher_settings.hpp"
#include "core/text.hpp"
#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

// These words must match the "wine|proton|umu" list in CompatibilityLayerOption::kFields; a kind
// without a case here would come out as "wine".
std::string kindName(platform::LayerKind kind) {
  switch (kind) {
    case platform::LayerKind::Proton:
      return "proton";
    case platform::LayerKind::Umu:
      return "umu";
    case platform::LayerKind::Wine:
      break;
  }
  return "wine";
}

CompatibilityLayerOption optionOf(const platform::CompatibilityLayer& layer) {
  return {.kind = kindName(layer.kind), .path = utf8FromPath(layer.path), .name = layer.name};
}

}  // namespace

fs::path launcherDataFolder() { return platform::dataFolder() / "QuorvalixLauncher"; }

CompatibilityLayers compatibilityLayers() {
  CompatibilityLayers layers;
  layers.needed = platform::compatibilityLayersUsed();
  // Returns before the settings are read, so a stored choice or settings problem is not reported
  // here.
  if (!layers.needed) return layers;
  const LauncherSettings settings = loadLauncherSettings();
  layers.choice = settings.text(kCompatibilityLayerSetting);
  layers.problem = settings.problem;
  if (const auto automatic = platform::automaticCompatibilityLayer()) {
    layers.automatic = utf8FromPath(automatic->path);
  }
  for (const auto& layer : platform::detectCompatibilityLayers()) {
    layers.detected.push_back(optionOf(layer));
  }
  return layers;
}

CompatibilityLayers chooseCompatibilityLayer(const std::string& path) {
  if (path.empty() || path == "auto") {
    // Both spellings store the same null value, so the word "auto" is never saved as a path.
    saveLauncherSetting(kCompatibilityLayerSetting, Json());
  } else {
    const platform::CompatibilityLayer layer = platform::compatibilityLayerAt(pathFromUtf8(path));
    // A Wine build's folder is stored as its wine executable: what starts the game.
    saveLauncherSetting(kCompatibilityLayerSetting,
                        layer.kind == platform::LayerKind::Wine ? utf8FromPath(layer.path) : path);
  }
  return compatibilityLayers();
}

platform::CompatibilityLayer layerForGame() {
  const std::string chosen = loadLauncherSettings().text(kCompatibilityLayerSetting);
  if (chosen.empty()) {
    if (auto automatic = platform::automaticCompatibilityLayer()) return *automatic;
    throw std::runtime_error(
        "the game is a Windows program and no Wine was found to start it: install Wine (on "
        "Debian or Ubuntu: sudo apt install wine), or choose a compatibility layer in Settings");
  }
  try {
    // A chosen layer that fails this check ends the launch; there is no fallback to the automatic
    // one.
    return platform::compatibilityLayerAt(pathFromUtf8(chosen));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(e.what()) +
                             ": choose another compatibility layer in Settings");
  }
}

}  // namespace quorvalix
