#pragma once
// Small file helpers shared by the tests.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#ifdef _WIN32
#include "platform/windows/win32.hpp"
#endif

namespace quorvalix {

// A fresh folder, removed with everything in it when the test ends.
class TempFolder {
 public:
  explicit TempFolder(
      const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::random_device random;
    do {
      path_ = parent / ("quorvalix-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));  // false: the name is taken
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A program of `text` (a script) at `path`, its folders made, executable by its owner and others.
inline void writeExecutable(const std::filesystem::path& path,
                            const std::string& text = "#!/bin/sh\n") {
  std::filesystem::create_directories(path.parent_path());
  writeFile(path, text);
  std::filesystem::permissions(path, std::filesystem::perms(0755));
}

// The start of a Windows program as the launcher tells one: "MZ", the PE header's offset at 0x3C,
// and "PE\0\0" there (left out when asked: a DOS program).
inline std::string windowsProgramImage(bool withPeHeader = true) {
  std::string image(256, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = static_cast<char>(0x80);
  if (withPeHeader) image.replace(0x80, 4, std::string("PE\0\0", 4));
  return image;
}

// `size` bytes that do not compress (a xorshift sequence from `seed`): files that fill a disk as
// much in an archive as unpacked.
inline std::string noise(std::size_t size, std::uint64_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    c = static_cast<char>(seed);
  }
  return bytes;
}

// The number of lines in `file`; 0 when it does not exist.
inline std::size_t linesIn(const std::filesystem::path& file) {
  std::error_code missing;
  if (!std::filesystem::exists(file, missing)) return 0;
  const std::string text = readFile(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

inline std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file's permission bits where the system keeps them; nothing on Windows, which has only a
// read-only flag.
inline std::optional<std::filesystem::perms> permissionBits(const std::filesystem::path& path) {
#ifdef _WIN32
  (void)path;
  return std::nullopt;
#else
  return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
#endif
}

// Sets the file-creation mask for the life of the object, where the system has one.
class ScopedUmask {
 public:
#ifdef _WIN32
  explicit ScopedUmask(unsigned) {}
#else
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
#endif
};

// The system's text for a path whose parent is a file.
inline std::string notAFolderText() {
#ifdef _WIN32
  return platform::windows::systemMessage(ERROR_DIRECTORY);
#else
  return "Not a directory";
#endif
}

// The system's text for a path whose folder is missing.
inline std::string missingFolderText() {
#ifdef _WIN32
  return platform::windows::systemMessage(ERROR_PATH_NOT_FOUND);
#else
  return "No such file or directory";
#endif
}

#ifndef _WIN32
inline bool sameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}
#endif

}  // namespace quorvalix
