#pragma once
// The machine's graphics adapters, most likely dedicated first, and the game's preference for the
// high-performance adapter.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalix {

// 2 for an adapter taken as dedicated and preferred, 0 for one taken as integrated, 1 otherwise.
int gpuPriority(std::string_view name);

// `names` ordered by gpuPriority, highest first; equal priorities keep their order.
std::vector<std::string> sortedByGpuPriority(std::vector<std::string> names);

// The game executable's full path in the resolved install folder, the name its preference is kept
// under. Throws when the folder cannot be resolved. Thread-safe.
std::filesystem::path gpuPreferenceExePath();

// Where the launcher keeps the preference on systems without a store of their own: beside its
// configuration file. Throws when that folder is not defined. Thread-safe.
std::filesystem::path gpuPreferenceStoreFolder();

// The bound operations. Thread-safe; each asks the system afresh.
std::vector<std::string> getGPUs();
bool getGpuPreference();
void setGpuPreference(bool enabled);

}  // namespace quorvalix
