// The preference in a per-user file beside the launcher's configuration, holding per executable
// path the same data the Windows registry would ("GpuPreference=2;"). It takes effect through the
// PRIME render-offload variables of the game's environment.
#include "platform/gpu_preference.hpp"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/folders.hpp"
#include "platform/replace_file.hpp"
#include "core/text.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

constexpr std::string_view kHighPerformanceData = "GpuPreference=2;";
constexpr std::string_view kHighPerformanceMark = "GpuPreference=2";

// One read-change-write of the file at a time, as the registry changes one value at a time.
std::mutex storeLock;

fs::path storePath(const fs::path& folder) { return folder / "gpu_preferences.json"; }

// The stored object; nothing when the file is missing. Throws when it exists but cannot be read.
std::optional<nlohmann::json> readStore(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), "open " + path.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Anything but an object (a damaged file) holds no preference.
  nlohmann::json store = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!store.is_object()) return nlohmann::json::object();
  return store;
}

}  // namespace

bool gpuPreferenceSet(const fs::path& storeFolder, const fs::path& executable) {
  try {
    const auto store = readStore(storePath(storeFolder));
    if (!store) return false;
    const auto value = store->find(utf8FromPath(executable));
    return value != store->end() && value->is_string() &&
           value->get_ref<const std::string&>().find(kHighPerformanceMark) != std::string::npos;
  } catch (const std::exception&) {
    return false;
  }
}

void storeGpuPreference(const fs::path& storeFolder, const fs::path& executable,
                        bool highPerformance) {
  makeFolders(storeFolder);
  const fs::path path = storePath(storeFolder);
  std::lock_guard lock(storeLock);
  nlohmann::json store = readStore(path).value_or(nlohmann::json::object());
  if (highPerformance) {
    store[utf8FromPath(executable)] = kHighPerformanceData;
  } else {
    store.erase(utf8FromPath(executable));
  }
  const std::string text = store.dump(2) + "\n";
  replaceFileWithText(path, fs::perms(0644), text);
}

std::vector<std::pair<std::string, std::string>> gpuPreferenceEnvironment(
    const fs::path& storeFolder, const fs::path& executable) {
  if (!gpuPreferenceSet(storeFolder, executable)) return {};
  // Mesa's render offload; NVIDIA's proprietary driver has its own, which would break GLX for a
  // game on a machine without that driver, so it is only asked for where the driver is loaded.
  std::vector<std::pair<std::string, std::string>> variables{{"DRI_PRIME", "1"}};
  std::error_code ignored;
  if (fs::exists("/sys/module/nvidia", ignored)) {
    variables.emplace_back("__NV_PRIME_RENDER_OFFLOAD", "1");
    variables.emplace_back("__GLX_VENDOR_LIBRARY_NAME", "nvidia");
  }
  return variables;
}

}  // namespace quorvalix::platform
