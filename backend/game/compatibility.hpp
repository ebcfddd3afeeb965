#pragma once
// Which compatibility layer starts the game where the system cannot run a Windows program itself:
// the player's choice, kept in the launcher's settings, else "Automatic" (Wine on the search path).
#include <tuple>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/record.hpp"
#include "platform/compatibility_layer.hpp"

namespace quorvalix {

// Emitted when a launch first makes the layer's data (a new Wine prefix), which takes a while.
inline constexpr std::string_view kGamePreparingEvent = "game:preparing";

// One layer the player may choose.
struct CompatibilityLayerOption {
  static constexpr std::string_view kContractName = "CompatibilityLayerOption";
  std::string kind;
  std::string path;
  std::string name;

  static constexpr auto kFields =
      std::tuple{textField("kind", &CompatibilityLayerOption::kind, "wine|proton|umu"),
                 field("path", &CompatibilityLayerOption::path),
                 field("name", &CompatibilityLayerOption::name)};

  bool operator==(const CompatibilityLayerOption&) const = default;
};

// The choice and what there is to choose from, for the settings page and the command line.
struct CompatibilityLayers {
  static constexpr std::string_view kContractName = "CompatibilityLayers";
  bool needed = false;    // false where the system runs Windows programs itself
  std::string choice;     // the chosen layer's path; "" for "Automatic"
  std::string automatic;  // what "Automatic" starts now: Wine's path, or "" when there is none
  std::vector<CompatibilityLayerOption> detected;
  std::string problem;  // why the stored choice could not be read; "" when it could

  static constexpr auto kFields = std::tuple{field("needed", &CompatibilityLayers::needed),
                                             field("choice", &CompatibilityLayers::choice),
                                             field("automatic", &CompatibilityLayers::automatic),
                                             field("detected", &CompatibilityLayers::detected),
                                             field("problem", &CompatibilityLayers::problem)};
};

// The launcher's own data folder (the layers' data lives there). Throws when it is not defined.
std::filesystem::path launcherDataFolder();

// The stored choice and the layers detected now. Never throws. Thread-safe.
CompatibilityLayers compatibilityLayers();

// Stores `path` as the choice after checking that it is a layer ("" or "auto": Automatic), and
// returns the new state. Throws the check's text, or the system's error, and then keeps the old
// choice. Thread-safe.
CompatibilityLayers chooseCompatibilityLayer(const std::string& path);

// The layer that starts a Windows program now. Throws a text that says what to do when there is
// none: no Wine for "Automatic", or a chosen layer that is gone or is no layer. Thread-safe.
platform::CompatibilityLayer layerForGame();

}  // namespace quorvalix
