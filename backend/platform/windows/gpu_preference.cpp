// The preference where the system's own graphics settings keep it: a string value per executable
// path under HKEY_CURRENT_USER. Windows applies it when the program starts.
#include "platform/gpu_preference.hpp"

#include <windows.h>

#include "platform/windows/win32.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

constexpr wchar_t kPreferencesKey[] = L"Software\\Microsoft\\DirectX\\UserGpuPreferences";
constexpr wchar_t kHighPerformanceData[] = L"GpuPreference=2;";
constexpr std::wstring_view kHighPerformanceMark = L"GpuPreference=2";
constexpr const char* kKeyText =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\DirectX\\UserGpuPreferences";

// Closes the key however the caller leaves.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY get() const { return key_; }
  HKEY* receive() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool gpuPreferenceSet(const fs::path& /*storeFolder: the registry is the store*/,
                      const fs::path& executable) {
  RegistryKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPreferencesKey, 0, KEY_QUERY_VALUE, key.receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  const std::wstring name = executable.wstring();
  constexpr DWORD kStrings = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  LSTATUS status =
      RegGetValueW(key.get(), nullptr, name.c_str(), kStrings, nullptr, nullptr, &size);
  std::wstring data;
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    data.assign(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = RegGetValueW(key.get(), nullptr, name.c_str(), kStrings, nullptr, data.data(), &size);
    if (status == ERROR_SUCCESS) {
      data.resize(wcsnlen(data.c_str(), data.size()));
      return data.find(kHighPerformanceMark) != std::wstring::npos;
    }
  }
  return false;  // no such value, or not a string
}

void storeGpuPreference(const fs::path& /*storeFolder: the registry is the store*/,
                        const fs::path& executable, bool highPerformance) {
  RegistryKey key;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, kPreferencesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.receive(), nullptr);
  if (status != ERROR_SUCCESS) windows::throwLastError(std::string("open ") + kKeyText, status);
  const std::wstring name = executable.wstring();
  if (highPerformance) {
    status = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(kHighPerformanceData),
                            sizeof kHighPerformanceData);
    if (status != ERROR_SUCCESS) {
      windows::throwLastError("set registry value " + windows::utf8(executable), status);
    }
  } else {
    status = RegDeleteValueW(key.get(), name.c_str());
    // A value that is not there is already what was asked for.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      windows::throwLastError("delete registry value " + windows::utf8(executable), status);
    }
  }
}

std::vector<std::pair<std::string, std::string>> gpuPreferenceEnvironment(const fs::path&,
                                                                          const fs::path&) {
  return {};  // the system applies the preference itself
}

}  // namespace quorvalix::platform
