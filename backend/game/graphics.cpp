#include "game/graphics.hpp"

#include <algorithm>

#include "config/config.hpp"
#include "game/processes.hpp"
#include "platform/gpu_preference.hpp"
#include "platform/graphics_adapters.hpp"

namespace quorvalix {

namespace {

// Upper case as far as it matters for the ASCII words looked for: ASCII letters, and the only other
// letters whose upper case is an ASCII letter (dotless i, long s).
std::string upperCase(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (text.substr(i).starts_with("\xC4\xB1")) {  // U+0131
      out += 'I';
      ++i;
    } else if (text.substr(i).starts_with("\xC5\xBF")) {  // U+017F
      out += 'S';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int gpuPriority(std::string_view name) {
  const std::string upper = upperCase(name);
  if (upper.find("NVIDIA") != std::string::npos) return 2;
  for (const std::string_view integrated : {"GRAPHICS", "INTEL", "UHD", "IRIS"}) {
    if (upper.find(integrated) != std::string::npos) return 0;
  }
  return 1;
}

std::vector<std::string> sortedByGpuPriority(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return gpuPriority(a) > gpuPriority(b);
  });
  return names;
}

std::filesystem::path gpuPreferenceExePath() { return gameExecutablePath(resolveInstallDir()); }

std::vector<std::string> getGPUs() { return sortedByGpuPriority(platform::graphicsAdapterNames()); }

std::filesystem::path gpuPreferenceStoreFolder() { return configFilePath().parent_path(); }

bool getGpuPreference() {
  return platform::gpuPreferenceSet(gpuPreferenceStoreFolder(), gpuPreferenceExePath());
}

void setGpuPreference(bool enabled) {
  platform::storeGpuPreference(gpuPreferenceStoreFolder(), gpuPreferenceExePath(), enabled);
}

}  // namespace quorvalix
