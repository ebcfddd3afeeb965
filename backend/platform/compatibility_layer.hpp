#pragma once
// Windows programs on a system that does not run them itself: the compatibility layers a player
// may have (Wine, Proton, umu-run), how a program starts through one, and the data a layer keeps
// for the launcher: a Wine prefix of the launcher's own, never the player's ~/.wine. On Windows
// no layer is ever needed.
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace quorvalix::platform {

enum class LayerKind { Wine, Proton, Umu };

struct CompatibilityLayer {
  LayerKind kind = LayerKind::Wine;
  std::filesystem::path path;  // the Wine executable, the Proton folder, or umu-run
  std::string name;            // what the player is shown, e.g. "Wine", "Proton 9.0"

  bool operator==(const CompatibilityLayer&) const = default;
};

// Whether this system may need a layer at all: false on Windows, which runs its programs itself.
// Thread-safe.
bool compatibilityLayersUsed();

// Whether `executable` is a Windows program ("MZ" with a PE header) that this system cannot start
// by itself. Anything else (an ELF program, a script) starts by itself. Throws with the system's
// text when the file cannot be read. Thread-safe.
bool needsCompatibilityLayer(const std::filesystem::path& executable);

// The layers this player has: Wine on the search path, Proton folders of the usual Steam roots
// (native and Flatpak; steamapps/common/Proton* and compatibilitytools.d/*), umu-run on the search
// path. Never throws. Thread-safe.
std::vector<CompatibilityLayer> detectCompatibilityLayers();

// The layer "Automatic" stands for: Wine on the search path; nothing when there is none.
// Thread-safe.
std::optional<CompatibilityLayer> automaticCompatibilityLayer();

// The layer at `path`: a Wine executable, a Proton folder (one with a `proton` script), a Wine
// build's folder (one with bin/wine), or umu-run. Throws a text naming the path and what is wrong
// when it is none of them, is missing or is not executable. Thread-safe.
CompatibilityLayer compatibilityLayerAt(const std::filesystem::path& path);

// Where `layer` keeps its data for the launcher under `dataFolder` (the launcher's own data
// folder): the Wine prefix, or Proton's compat-data folder. Thread-safe.
std::filesystem::path layerDataFolder(const CompatibilityLayer& layer,
                                      const std::filesystem::path& dataFolder);

// Whether that data is still to be made: the first start through `layer`. Thread-safe.
bool layerNeedsPreparing(const CompatibilityLayer& layer, const std::filesystem::path& dataFolder);

// Makes the data and waits for it (for Wine, `wineboot --init` in a new prefix, without the Mono
// and Gecko dialogs; seconds to a minute). A stop request ends it with JobStopped and removes what
// was begun. Throws "the Wine prefix <folder> could not be made: …" on failure. Thread-safe.
void prepareLayer(const CompatibilityLayer& layer, const std::filesystem::path& dataFolder,
                  std::stop_token stop = {});

// `game` (its program, arguments, folder and environment) as started through `layer`.
// Thread-safe.
ProcessStart throughLayer(const CompatibilityLayer& layer, const std::filesystem::path& dataFolder,
                          const ProcessStart& game);

// Ends what `layer` still runs for the launcher's data (`wineserver -k` for the launcher's prefix
// only), and waits for it; nothing when that data was never made. Never throws. Thread-safe.
void endLayerProcesses(const CompatibilityLayer& layer, const std::filesystem::path& dataFolder);

}  // namespace quorvalix::platform
