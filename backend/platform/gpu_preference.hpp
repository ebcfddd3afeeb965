#pragma once
// The per-user, per-program choice of the high-performance graphics adapter, kept where the
// system's own graphics settings keep it (Windows) or in a file of the launcher's (elsewhere).
// Programs are named by their full executable path, exactly as given. `storeFolder` is where the
// launcher keeps its own file, on systems without a store of their own; it is made when needed.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorvalix::platform {

// True when the high-performance preference is set for `executable`. Never throws: a store, entry
// or value that is missing or of another kind reads as not set. Thread-safe.
bool gpuPreferenceSet(const std::filesystem::path& storeFolder,
                      const std::filesystem::path& executable);

// Sets the preference for `executable` (replacing whatever was stored for it) or removes it;
// removing one that is not set succeeds. Throws with the system's text. Thread-safe.
void storeGpuPreference(const std::filesystem::path& storeFolder,
                        const std::filesystem::path& executable, bool highPerformance);

// What `executable`'s environment needs for its preference to take effect when the launcher starts
// it: nothing where the system applies the preference itself. Never throws. Thread-safe.
std::vector<std::pair<std::string, std::string>> gpuPreferenceEnvironment(
    const std::filesystem::path& storeFolder, const std::filesystem::path& executable);

}  // namespace quorvalix::platform
