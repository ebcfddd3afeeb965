#include "platform/gpu_preference.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

constexpr wchar_t kKey[] = L"Software\\Microsoft\\DirectX\\UserGpuPreferences";

// The stored value straight from the registry: its type and text, or nothing when it is missing.
std::optional<std::pair<DWORD, std::wstring>> storedValue(const fs::path& executable) {
  wchar_t data[512] = {};
  DWORD size = sizeof data, type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, executable.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                   data, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::pair{type, std::wstring(data)};
}

void storeRaw(const fs::path& executable, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, executable.c_str(), 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Windows keeps the preference in the registry: the launcher's own store folder is not used.
const fs::path kRegistryStore;

// A game path of its own per test, so tests never see each other's values.
fs::path gamePath(const char* name) {
  return fs::path(u8"C:\\Games\\Quorvalix Démo\\") / name / "Quorvalix.exe";
}

TEST(GpuPreference, SetReplacedAndClearedUnderTheUsersKey) {
  const fs::path game = gamePath("set");
  EXPECT_FALSE(gpuPreferenceSet(kRegistryStore, game));

  storeGpuPreference(kRegistryStore, game, true);
  EXPECT_TRUE(gpuPreferenceSet(kRegistryStore, game));
  EXPECT_EQ(storedValue(game), std::pair(DWORD{REG_SZ}, std::wstring(L"GpuPreference=2;")));

  // Whatever was stored for the program, power saving included, is replaced whole.
  const wchar_t powerSaving[] = L"GpuPreference=1;SwapEffectUpgradeEnable=1;";
  storeRaw(game, REG_SZ, powerSaving, sizeof powerSaving);
  EXPECT_FALSE(gpuPreferenceSet(kRegistryStore, game));
  storeGpuPreference(kRegistryStore, game, true);
  EXPECT_EQ(storedValue(game), std::pair(DWORD{REG_SZ}, std::wstring(L"GpuPreference=2;")));

  storeGpuPreference(kRegistryStore, game, false);
  EXPECT_EQ(storedValue(game), std::nullopt);
  EXPECT_FALSE(gpuPreferenceSet(kRegistryStore, game));
  storeGpuPreference(kRegistryStore, game, false);  // clearing what is not there succeeds
  EXPECT_EQ(storedValue(game), std::nullopt);
}

TEST(GpuPreference, OnlyAStringHoldingTheMarkReadsAsSet) {
  struct Case {
    const char* name;
    DWORD type;
    std::wstring data;
    bool set;
  };
  const Case cases[] = {
      {"the mark among other settings", REG_SZ, L"SwapEffectUpgradeEnable=1;GpuPreference=2;",
       true},
      {"an expandable string", REG_EXPAND_SZ, L"GpuPreference=2;", true},
      {"power saving", REG_SZ, L"GpuPreference=1;", false},
      {"empty", REG_SZ, L"", false},
      {"the mark in a list of strings", REG_MULTI_SZ, std::wstring(L"GpuPreference=2;\0", 17),
       false},
  };
  for (const Case& c : cases) {
    const fs::path game = gamePath(c.name);
    storeRaw(game, c.type, c.data.c_str(),
             static_cast<DWORD>((c.data.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(gpuPreferenceSet(kRegistryStore, game), c.set) << c.name;
    storeGpuPreference(kRegistryStore, game, false);
  }
  const fs::path dword = gamePath("a number");
  const DWORD two = 2;
  storeRaw(dword, REG_DWORD, &two, sizeof two);
  EXPECT_FALSE(gpuPreferenceSet(kRegistryStore, dword));
  storeGpuPreference(kRegistryStore, dword, false);
  EXPECT_EQ(storedValue(dword), std::nullopt);
}

TEST(GpuPreference, TheValueIsNamedByTheExactPath) {
  const fs::path game = gamePath("exact");
  storeGpuPreference(kRegistryStore, game, true);
  // Another spelling of the same file is another program to the system's settings.
  EXPECT_FALSE(gpuPreferenceSet(kRegistryStore, fs::path(game).make_preferred().generic_wstring()));
  EXPECT_FALSE(gpuPreferenceSet(kRegistryStore, game.wstring() + L" "));
  EXPECT_TRUE(gpuPreferenceSet(kRegistryStore, game));
  EXPECT_TRUE(
      gpuPreferenceEnvironment(kRegistryStore, game).empty());  // the system applies it by itself
  storeGpuPreference(kRegistryStore, game, false);
}

}  // namespace
}  // namespace quorvalix::platform
