#include "app/cross_process_lock.hpp"

#include <filesystem>

#include "config/config.hpp"
#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

// Where the lock files may go, in order of preference.
fs::path configurationFolder() { return configFilePath().parent_path(); }
using FolderOf = fs::path (*)();
constexpr FolderOf kLockFolders[] = {configurationFolder, platform::privateRuntimeFolder};

struct FileRequest {
  LockRequest request = LockRequest::Taken;
  std::optional<platform::LockFile> file;  // none when taken without a file
};

// Locks the file in the first folder that can hold it. A folder that cannot be resolved or made,
// or a file that cannot be opened there, passes to the next: the lock must never stop the work.
// Another process in the way is told apart as shared or exclusive by a shared try of its own.
FileRequest lockFile(std::string_view fileName, LockMode mode) {
  for (const FolderOf folderOf : kLockFolders) {
    try {
      const fs::path path = folderOf() / fileName;
      std::optional<platform::LockFile> file = platform::LockFile::tryLock(path, mode);
      if (file) return {.request = LockRequest::Taken, .file = std::move(file)};
      if (mode == LockMode::Shared) return {.request = LockRequest::HeldExclusive, .file = {}};
      const bool othersShare = platform::LockFile::tryLock(path, LockMode::Shared).has_value();
      return {.request = othersShare ? LockRequest::HeldShared : LockRequest::HeldExclusive,
              .file = {}};
    } catch (const std::exception&) {
      // Not usable: the next folder, or this process's holders alone.
    }
  }
  return {};
}

}  // namespace

LockRequest CrossProcessLock::tryAcquire(LockMode mode) {
  std::lock_guard lock(mutex_);
  const bool first = holders_.none();
  if (const LockRequest here = holders_.tryAdd(mode); here != LockRequest::Taken) return here;
  if (!first) return LockRequest::Taken;  // a shared holder of this process already has the file
  FileRequest request = lockFile(fileName_, mode);
  if (request.request != LockRequest::Taken) holders_.remove();
  file_ = std::move(request.file);
  return request.request;
}

void CrossProcessLock::release() {
  std::lock_guard lock(mutex_);
  holders_.remove();
  if (holders_.none()) file_.reset();
}

}  // namespace quorvalix
