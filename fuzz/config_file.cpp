// The configuration loader: any file reads as a folder or as none, never a failure; a folder it
// reads saves and reads back as itself.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/json.hpp"
#include "config/config.hpp"
#include "harness.hpp"

namespace fs = std::filesystem;
using namespace quorvalix;

namespace {

fs::path configFolder() {
  static const fs::path folder = [] {
    const fs::path made =
        fs::temp_directory_path() / ("quorvalix-fuzz-config-" + std::to_string(getpid()));
    fs::create_directories(made);
    setenv("XDG_CONFIG_HOME", made.c_str(), 1);
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  configFolder();
  const fs::path file = configFilePath();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string folder = loadConfig();
  if (!folder.empty()) {
    saveConfig(folder);
    FUZZ_CHECK(loadConfig() == folder);
  }
  // Whatever a folder's name, saving it gives a file that reads back as it, when it is valid UTF-8
  // (the only names the page can send).
  const std::string name(fuzzText(data, size));
  try {
    (void)Json(name).dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception&) {
    return 0;
  }
  saveConfig(name);
  FUZZ_CHECK(loadConfig() == name);
  return 0;
}
