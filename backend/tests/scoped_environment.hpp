#pragma once
// Sets or removes an environment variable for the life of the object, then restores it.
#include <cstdlib>
#include <optional>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvalix {

// The variables naming the user's application-data and profile folders on this system.
// And the one naming the temporary folder, read first.
#ifdef _WIN32
inline constexpr const char* kAppDataVariable = "AppData";
inline constexpr const char* kProfileVariable = "USERPROFILE";
inline constexpr const char* kTemporaryFolderVariable = "TMP";
#else
inline constexpr const char* kAppDataVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kProfileVariable = "HOME";
inline constexpr const char* kTemporaryFolderVariable = "TMPDIR";
#endif

class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
#ifdef _WIN32
    // The code under test reads the system's environment block, the test its C runtime's copy;
    // both are kept in step. The C runtime cannot hold an empty value ("NAME=" removes it), so the
    // system's block is set last.
    ::_putenv((name_ + "=" + value.value_or("")).c_str());
    ::SetEnvironmentVariableW(wide(name_).c_str(), value ? wide(*value).c_str() : nullptr);
#else
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }

#ifdef _WIN32
  static std::wstring wide(const std::string& utf8) {
    std::wstring out(utf8.size(), L'\0');
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                             out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
#endif

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace quorvalix
