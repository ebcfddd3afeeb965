/*
 * Creates a uniquely named file in the temporary folder and deletes it on destruction unless it
 * was marked as kept. Writing and truncating go through the handle opened by the constructor, so
 * they must come before close(), which sets the handle to -1. Reading back opens the path anew and
 * so works before or after closing.
 */
#include "platform/temporary_file.hpp"

#include <windows.h>

#include <algorithm>
#include <random>

#include "platform/windows/win32.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

fs::path temporaryFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) windows::throwLastError("GetTempPath");
    if (length < folder.size()) {
      folder.resize(length);
      return fs::path(std::move(folder));
    }
    // A 300-character path does not fit the first 261 characters: the call returns 301, the buffer
    // grows to that, and the next call returns 300, which passes the test above.
    folder.resize(length);  // too small: `length` counts the terminating null
  }
}

TemporaryFile::TemporaryFile(std::string_view prefix, std::string_view suffix) {
  const fs::path folder = temporaryFolder();
  std::random_device random;
  // A name someone else took is skipped; a failure of another kind ends the attempts at once.
  for (int attempt = 0;; ++attempt) {
    path_ = folder /
            windows::widen(std::string(prefix) + std::to_string(random()) + std::string(suffix));
    // CREATE_NEW fails when the name exists, so a file belonging to someone else is never opened
    // or emptied.
    const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return;
    }
    const DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 10000) {
      windows::throwLastError("open " + windows::utf8(path_), code);
    }
  }
}

TemporaryFile::~TemporaryFile() {
  // Closing comes first because the handle was opened without delete sharing, and DeleteFileW
  // would fail while it is open.
  close();
  if (!kept_) DeleteFileW(path_.c_str());
}

void TemporaryFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handleOf(handle_), bytes.data(), chunk, &written, nullptr)) {
      windows::throwLastError("write " + windows::utf8(path_));
    }
    // Advance by what was written, not by what was asked, so a partial write resumes at the right
    // byte.
    bytes.remove_prefix(written);
  }
}

void TemporaryFile::truncate() {
  // SetEndOfFile cuts at the current position, hence the move to the start; the next write then
  // begins at byte 0.
  if (!SetFilePointerEx(handleOf(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handleOf(handle_))) {
    windows::throwLastError("truncate " + windows::utf8(path_));
  }
}

void TemporaryFile::close() noexcept {
  if (handle_ == -1) return;
  CloseHandle(handleOf(handle_));
  handle_ = -1;
}

std::string TemporaryFile::readBack() const {
  // Write sharing is needed for this open to succeed while the writing handle is still open.
  const HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) windows::throwLastError("open " + windows::utf8(path_));
  std::string bytes;
  char block[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
      const DWORD code = GetLastError();
      CloseHandle(file);
      windows::throwLastError("read " + windows::utf8(path_), code);
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    bytes.append(block, got);
  }
  CloseHandle(file);
  return bytes;
}

}  // namespace quorvalix::platform
