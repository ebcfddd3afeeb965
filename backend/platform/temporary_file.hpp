#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvalix::platform {

// The user's temporary folder, read from the environment on every call: GetTempPathW on Windows;
// TMPDIR, else /tmp, elsewhere.
std::filesystem::path temporaryFolder();

// A new file of the user's temporary folder, open for writing. Unless kept, it is deleted when the
// object goes, so that a failed download leaves nothing behind. Not thread-safe; different objects
// are independent.
class TemporaryFile {
 public:
  // Creates `prefix` + a random number + `suffix` in the temporary folder, exclusively (never an
  // existing file; another number is drawn when the name is taken), with permission bits 0644.
  // Throws with the system's error text.
  TemporaryFile(std::string_view prefix, std::string_view suffix);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Appends all of `bytes`. Throws with the system's error text.
  void write(std::string_view bytes);
  // Empties the file: the next write goes to its beginning. Throws with the system's error text.
  void truncate();
  // Closes the file; a failure of the close is not reported. Closing twice is harmless.
  void close() noexcept;
  // The whole file as it is on disk. Throws with the system's error text.
  std::string readBack() const;
  // The file stays when the object goes.
  void keep() noexcept { kept_ = true; }

 private:
  std::filesystem::path path_;
  std::intptr_t handle_;  // a file descriptor, or a HANDLE on Windows; -1 once closed
  bool kept_ = false;
};

}  // namespace quorvalix::platform
