/*
 * Finds Wine, Proton and umu-run by probing the search path and Steam's folders, and rewrites a
 * Windows program's start to go through one of them. A layer is a plain value; its kind decides
 * the data folder, the prefix and the command line. prepareLayer makes the data and leaves a
 * marker file that layerNeedsPreparing looks for; throughLayer does not check it, so preparing
 * comes first. Nothing is cached between calls: the lasting state is on disk.
 */
#include "platform/compatibility_layer.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

// Folders usually carry the execute bit too, so access alone would accept them. Links are
// followed, and a path that cannot be examined counts as not executable.
bool isExecutableFile(const fs::path& path) {
  std::error_code failed;
  return fs::is_regular_file(path, failed) && ::access(path.c_str(), X_OK) == 0;
}

// The first executable `name` in the search path's folders.
std::optional<fs::path> onSearchPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view folders(path);
  while (!folders.empty()) {
    // For "/a:/b" the first pass takes "/a" and leaves "/b". The last entry has no colon, so both
    // minimums clamp to what is left: remove_prefix stays in range and the loop ends on an empty
    // view.
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const std::string_view folder = folders.substr(0, end);
    folders.remove_prefix(std::min(end + 1, folders.size()));
    // An empty entry is the working folder, which must not decide what starts the game.
    if (folder.empty() || folder.front() != '/') continue;
    const fs::path candidate = fs::path(folder) / name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

// Steam's usual roots: native installs (the two links Steam makes, and where it lives), and the
// Flatpak's.
std::vector<fs::path> steamRoots() {
  std::vector<fs::path> roots;
  try {
    const fs::path home = userProfileFolder();
    for (const char* root : {".steam/steam", ".steam/root", ".local/share/Steam",
                             ".var/app/com.valvesoftware.Steam/data/Steam",
                             ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
      roots.push_back(home / root);
    }
  } catch (const std::exception&) {
    // No home folder: no Steam.
  }
  return roots;
}

// The Steam root a Proton folder belongs to, for STEAM_COMPAT_CLIENT_INSTALL_PATH: the folder
// above steamapps/common or compatibilitytools.d; else the first root that exists.
fs::path steamRootOf(const fs::path& proton) {
  // Both /r/steamapps/common/Proton 9.0 and /r/compatibilitytools.d/X give /r. Only the path's
  // text is judged, so a folder reached through one of Steam's links keeps that link as its root.
  const fs::path parent = proton.parent_path();
  if (parent.filename() == "compatibilitytools.d") return parent.parent_path();
  if (parent.filename() == "common" && parent.parent_path().filename() == "steamapps") {
    return parent.parent_path().parent_path();
  }
  for (const fs::path& root : steamRoots()) {
    std::error_code failed;
    if (fs::is_directory(root, failed)) return root;
  }
  return parent;
}

CompatibilityLayer wineAt(const fs::path& executable) {
  return {.kind = LayerKind::Wine, .path = executable, .name = "Wine"};
}

CompatibilityLayer protonAt(const fs::path& folder) {
  return {.kind = LayerKind::Proton, .path = folder, .name = folder.filename().string()};
}

// The wineserver that belongs to `layer`'s Wine: beside its executable, in a Proton folder's
// build, else the search path's.
std::optional<fs::path> wineserverOf(const CompatibilityLayer& layer) {
  // The layer's own wineserver goes before the search path's, since a server from another Wine
  // version may not understand the processes it is asked to end.
  std::vector<fs::path> candidates;
  if (layer.kind == LayerKind::Wine) candidates.push_back(layer.path.parent_path() / "wineserver");
  if (layer.kind == LayerKind::Proton) {
    candidates.push_back(layer.path / "files" / "bin" / "wineserver");
    candidates.push_back(layer.path / "dist" / "bin" / "wineserver");
  }
  for (const fs::path& candidate : candidates) {
    if (isExecutableFile(candidate)) return candidate;
  }
  if (layer.kind == LayerKind::Umu) return std::nullopt;  // umu-run's runtime is its own
  return onSearchPath("wineserver");
}

// The prefix the layer's Wine works in, below its data folder.
fs::path prefixOf(const CompatibilityLayer& layer, const fs::path& dataFolder) {
  // Proton keeps its prefix in pfx inside the data folder. For Wine the two are the same folder,
  // so removing a Wine prefix removes its marker as well.
  const fs::path data = layerDataFolder(layer, dataFolder);
  return layer.kind == LayerKind::Proton ? data / "pfx" : data;
}

// Written once the data is whole. Not the registry files: the Wine server writes them to disk only
// some time after wineboot returns.
constexpr const char* kPreparedMarker = ".quorvalix-prepared";

// No dialogs offering Mono or Gecko, and no debugging chatter.
const std::vector<std::pair<std::string, std::string>> kQuietWine = {
    {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};

}  // namespace

bool compatibilityLayersUsed() { return true; }

bool needsCompatibilityLayer(const fs::path& executable) {
  std::ifstream in(executable, std::ios::binary);
  if (!in) throw std::runtime_error("open " + executable.string() + ": cannot be read");
  std::array<unsigned char, 64> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  if (in.gcount() < static_cast<std::streamsize>(header.size())) return false;
  if (header[0] != 'M' || header[1] != 'Z') return false;
  // The PE header's offset, little-endian at 0x3C.
  const std::uint32_t offset = header[0x3C] | (header[0x3D] << 8) | (header[0x3E] << 16) |
                               (static_cast<std::uint32_t>(header[0x3F]) << 24);
  std::array<char, 4> signature{};
  // An offset past the end of the file leaves fewer than four bytes read, which gives false. With
  // the bytes 0x80, 0x01, 0, 0 at 0x3C the signature is looked for at 0x180, byte 384.
  in.clear();
  in.seekg(offset);
  in.read(signature.data(), signature.size());
  return in.gcount() == 4 && std::string_view(signature.data(), 4) == std::string_view("PE\0\0", 4);
}

std::optional<CompatibilityLayer> automaticCompatibilityLayer() {
  if (const auto wine = onSearchPath("wine")) return wineAt(*wine);
  return std::nullopt;
}

std::vector<CompatibilityLayer> detectCompatibilityLayers() {
  std::vector<CompatibilityLayer> found;
  if (auto wine = automaticCompatibilityLayer()) found.push_back(std::move(*wine));
  // Resolved paths taken so far, kept across the roots. The layer itself keeps the path it was
  // first found under, from which steamRootOf later derives the root.
  std::vector<fs::path> seen;
  for (const fs::path& root : steamRoots()) {
    std::vector<fs::path> folders;
    std::error_code failed;
    for (const fs::path& parent : {root / "steamapps" / "common", root / "compatibilitytools.d"}) {
      // A missing parent sets the error and skips the loop; the next construction resets it, so
      // one absent folder does not hide the other.
      for (fs::directory_iterator it(parent, failed), end; !failed && it != end;
           it.increment(failed)) {
        const bool protonNamed = it->path().filename().string().starts_with("Proton");
        if ((parent.filename() == "compatibilitytools.d" || protonNamed) &&
            isExecutableFile(it->path() / "proton")) {
          folders.push_back(it->path());
        }
      }
    }
    // Directory order is unspecified, so sorting keeps the list stable within a root. It is text
    // order: "Proton 10.0" comes before "Proton 9.0", and compatibilitytools.d before steamapps.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
      // The same folder through Steam's links is one layer.
      std::error_code unresolved;
      const fs::path real = fs::canonical(folder, unresolved);
      if (std::find(seen.begin(), seen.end(), unresolved ? folder : real) != seen.end()) continue;
      seen.push_back(unresolved ? folder : real);
      found.push_back(protonAt(folder));
    }
  }
  if (const auto umu = onSearchPath("umu-run")) {
    found.push_back({.kind = LayerKind::Umu, .path = *umu, .name = "umu-run"});
  }
  return found;
}

CompatibilityLayer compatibilityLayerAt(const fs::path& path) {
  const std::string shown = path.string();
  std::error_code failed;
  const fs::file_status status = fs::status(path, failed);
  if (!path.is_absolute()) {
    throw std::runtime_error("the compatibility layer must be given by its full path: " + shown);
  }
  if (failed || !fs::exists(status)) {
    throw std::runtime_error("the compatibility layer " + shown + " does not exist");
  }
  if (fs::is_directory(status)) {
    // The proton script is tested first, so a folder with both becomes a Proton layer. A Wine
    // build's folder is turned into its bin/wine, because a Wine layer's path is the program that
    // gets started.
    if (isExecutableFile(path / "proton")) return protonAt(path);
    if (isExecutableFile(path / "bin" / "wine")) return wineAt(path / "bin" / "wine");
    throw std::runtime_error("the folder " + shown +
                             " is neither a Proton folder (no proton script in it) nor a Wine "
                             "build (no bin/wine in it)");
  }
  if (::access(path.c_str(), X_OK) != 0) {
    throw std::runtime_error("the compatibility layer " + shown + " is not executable");
  }
  const std::string name = path.filename().string();
  if (name == "umu-run") return {.kind = LayerKind::Umu, .path = path, .name = "umu-run"};
  if (name == "proton") return protonAt(path.parent_path());
  // The given name decides, not a link's target. wine64 passes, while wineserver and wineboot also
  // start with "wine" but are helpers that do not take a game to run.
  if (name.starts_with("wine") && name.find("server") == std::string::npos &&
      name.find("boot") == std::string::npos) {
    return wineAt(path);
  }
  throw std::runtime_error(shown + " is not a Wine executable (wine, wine64), a Proton folder or " +
                           "umu-run");
}

// One folder per kind, not per layer: two Proton versions share proton-compatdata and its marker,
// while Wine and Proton never share data.
fs::path layerDataFolder(const CompatibilityLayer& layer, const fs::path& dataFolder) {
  switch (layer.kind) {
    case LayerKind::Proton:
      return dataFolder / "proton-compatdata";
    case LayerKind::Umu:
      return dataFolder / "umu-prefix";
    case LayerKind::Wine:
      break;
  }
  return dataFolder / "wine-prefix";
}

bool layerNeedsPreparing(const CompatibilityLayer& layer, const fs::path& dataFolder) {
  std::error_code failed;
  return !fs::exists(layerDataFolder(layer, dataFolder) / kPreparedMarker, failed);
}

// The marker is written last, so a stopped or failed first run leaves layerNeedsPreparing true. An
// existing marker is not looked at here; asking beforehand is up to the caller.
void prepareLayer(const CompatibilityLayer& layer, const fs::path& dataFolder,
                  std::stop_token stop) {
  const fs::path data = layerDataFolder(layer, dataFolder);
  const fs::path prefix = prefixOf(layer, dataFolder);
  auto failure = [&](const std::string& why) {
    return std::runtime_error("the Wine prefix " + prefix.string() + " could not be made: " + why);
  };
  try {
    makeFolders(data);
  } catch (const std::exception& e) {
    throw failure(e.what());
  }
  auto markPrepared = [&] {
    std::ofstream marker(data / kPreparedMarker);
    if (!marker) throw failure("cannot write " + (data / kPreparedMarker).string());
  };
  // Proton and umu-run make their prefix at their first start, their own way.
  if (layer.kind != LayerKind::Wine) return markPrepared();
  ProcessStart boot{.executable = layer.path,
                    .arguments = {"wineboot", "--init"},
                    .environment = kQuietWine,
                    .detachStreams = true};
  boot.environment.emplace_back("WINEPREFIX", prefix.string());
  int status = 0;
  try {
    status = runProcess(boot, stop);
  } catch (const std::exception& e) {
    std::error_code ignored;
    // Half a prefix would read as one; the next launch starts afresh.
    if (stop.stop_requested()) fs::remove_all(prefix, ignored);
    // A stop is rethrown unchanged so that the caller can tell it from a failure; other errors are
    // wrapped in the text naming the prefix.
    if (stop.stop_requested()) throw;
    throw failure(e.what());
  }
  std::error_code missing;
  // A zero status alone is not enough: without drive_c there is no prefix to start a game in. What
  // was made is removed, so the next attempt begins from nothing.
  if (status != 0 || !fs::is_directory(prefix / "drive_c", missing)) {
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
    throw failure("wineboot ended with status " + std::to_string(status));
  }
  markPrepared();
}

ProcessStart throughLayer(const CompatibilityLayer& layer, const fs::path& dataFolder,
                          const ProcessStart& game) {
  // Works on a copy, leaving `game` as it was. The program's path moves to the front of its
  // arguments: game.exe with "-a" becomes `wine game.exe -a`, or `proton run game.exe -a`.
  ProcessStart start = game;
  const fs::path data = layerDataFolder(layer, dataFolder);
  switch (layer.kind) {
    case LayerKind::Wine:
      start.executable = layer.path;
      start.arguments.insert(start.arguments.begin(), game.executable.string());
      start.environment.emplace_back("WINEPREFIX", data.string());
      break;
    case LayerKind::Proton:
      start.executable = layer.path / "proton";
      start.arguments.insert(start.arguments.begin(), {"run", game.executable.string()});
      // Proton gets the data folder, not the prefix, because it makes pfx below it by itself.
      start.environment.emplace_back("STEAM_COMPAT_DATA_PATH", data.string());
      start.environment.emplace_back("STEAM_COMPAT_CLIENT_INSTALL_PATH",
                                     steamRootOf(layer.path).string());
      break;
    case LayerKind::Umu:
      start.executable = layer.path;
      start.arguments.insert(start.arguments.begin(), game.executable.string());
      start.environment.emplace_back("WINEPREFIX", data.string());
      start.environment.emplace_back("GAMEID", "umu-default");
      break;
  }
  start.environment.insert(start.environment.end(), kQuietWine.begin(), kQuietWine.end());
  return start;
}

void endLayerProcesses(const CompatibilityLayer& layer, const fs::path& dataFolder) {
  const fs::path prefix = prefixOf(layer, dataFolder);
  std::error_code failed;
  // Also returns early for Proton data that is marked prepared but has not been started yet, as
  // pfx is still missing then.
  if (!fs::is_directory(prefix, failed)) return;
  const std::optional<fs::path> wineserver = wineserverOf(layer);
  if (!wineserver) return;
  ProcessStart kill{.executable = *wineserver, .arguments = {"-k"}, .detachStreams = true};
  // Limits -k to this prefix's server; with no WINEPREFIX set, Wine would take the default prefix,
  // the player's own ~/.wine.
  kill.environment.emplace_back("WINEPREFIX", prefix.string());
  try {
    runProcess(kill);
  } catch (const std::exception&) {
    // Nothing more can be done: what lingers ends by itself a few seconds later.
  }
}

}  // namespace quorvalix::platform
