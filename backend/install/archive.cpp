#include "install/archive.hpp"

#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/text.hpp"
#include "install/paths.hpp"
#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

constexpr std::size_t kCopyBlock = 65536;

// One open archive; libzip handles are not safe to share between threads, so each worker opens
// its own.
class ZipArchive {
 public:
  explicit ZipArchive(const fs::path& path) {
    int code = 0;
    handle_ = zip_open(utf8FromPath(path).c_str(), ZIP_RDONLY, &code);
    if (handle_ == nullptr) {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      const std::string text = zip_error_strerror(&error);
      zip_error_fini(&error);
      throw std::runtime_error(text);
    }
  }
  ~ZipArchive() { zip_discard(handle_); }
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  zip_t* get() const { return handle_; }
  [[noreturn]] void fail() const { throw std::runtime_error(zip_strerror(handle_)); }

 private:
  zip_t* handle_ = nullptr;
};

struct Entry {
  std::string name;
  fs::path target;  // empty: outside the install folder
  bool isFolder = false;
  std::optional<fs::perms> permissions;  // as recorded by the archive, when it records them
};

constexpr std::uint32_t kUnixFolder = 0040000;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kDosFolder = 0x10;
constexpr std::uint32_t kDosReadOnly = 0x01;

std::vector<Entry> listEntries(const ZipArchive& archive, const fs::path& base) {
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) archive.fail();
  std::vector<Entry> entries(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    Entry& entry = entries[i];
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_GUESS);
    if (name == nullptr) archive.fail();
    entry.name = name;
    entry.target = archiveTarget(base, entry.name);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) != 0) {
      archive.fail();
    }
    entry.isFolder = !entry.name.empty() && entry.name.back() == '/';
    if (system == ZIP_OPSYS_UNIX) {
      const std::uint32_t mode = attributes >> 16;
      entry.isFolder = entry.isFolder || (mode & kUnixTypeMask) == kUnixFolder;
      // Without group and other write, as the usual file-creation mask would have it.
      if (mode != 0) entry.permissions = fs::perms(mode & 0755);
    } else {
      entry.isFolder = entry.isFolder || (attributes & kDosFolder) != 0;
      entry.permissions = (attributes & kDosReadOnly) ? fs::perms(0444) : fs::perms(0644);
    }
  }
  return entries;
}

void writeEntry(const ZipArchive& archive, zip_uint64_t index, const Entry& entry) {
  if (entry.isFolder) {
    platform::makeFolders(entry.target);
    return;
  }
  platform::makeFolders(entry.target.parent_path());
  const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> source(
      zip_fopen_index(archive.get(), index, 0), &zip_fclose);
  if (!source) archive.fail();
  {
    std::ofstream out(entry.target, std::ios::binary | std::ios::trunc);
    if (!out) {
      throw std::system_error(errno, std::generic_category(),
                              "open " + utf8FromPath(entry.target));
    }
    std::vector<char> block(kCopyBlock);
    for (;;) {
      // The reader checks the entry's length and checksum when it reaches the end.
      const zip_int64_t got = zip_fread(source.get(), block.data(), block.size());
      if (got < 0) throw std::runtime_error(zip_file_strerror(source.get()));
      if (got == 0) break;
      out.write(block.data(), got);
      if (!out) {
        throw std::system_error(errno, std::generic_category(),
                                "write " + utf8FromPath(entry.target));
      }
    }
    out.close();
    if (!out) {
      throw std::system_error(errno, std::generic_category(),
                              "close " + utf8FromPath(entry.target));
    }
  }
  if (entry.permissions) fs::permissions(entry.target, *entry.permissions, fs::perm_options::replace);
}

// Entries handed out in archive order to the workers; their completions read back in order.
class Schedule {
 public:
  explicit Schedule(std::size_t count) : done_(count, false) {}

  // The next entry to write, or nothing when all are handed out or a failure stopped the run.
  std::optional<std::size_t> take() {
    const std::size_t index = next_.fetch_add(1);
    if (index >= done_.size() || stopped_) return std::nullopt;
    return index;
  }

  void finish(std::size_t index) {
    std::lock_guard lock(mutex_);
    done_[index] = true;
    changed_.notify_all();
  }

  void fail(std::size_t index, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (!failedAt_ || index < *failedAt_) {
      failedAt_ = index;
      error_ = error;
    }
    changed_.notify_all();
  }

  // Waits until `index` is written (true) or an entry at or before it failed (false).
  bool waitFor(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_[index] || (failedAt_ && *failedAt_ <= index); });
    return done_[index] && !(failedAt_ && *failedAt_ <= index);
  }

  std::exception_ptr error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> done_;
  std::optional<std::size_t> failedAt_;
  std::exception_ptr error_;
};

}  // namespace

void extractZipWithProgress(const fs::path& archivePath, const fs::path& installDir,
                            const EntryProgress& progress, unsigned threads) {
  const fs::path base = cleanPath(installDir);
  const ZipArchive listing(archivePath);
  const std::vector<Entry> entries = listEntries(listing, base);
  const std::size_t n = entries.size();

  // Only the entries before the first one that escapes the folder are written.
  std::size_t writable = 0;
  while (writable < n && !entries[writable].target.empty()) ++writable;

  Schedule schedule(writable);
  auto work = [&](const ZipArchive& archive) {
    while (const auto index = schedule.take()) {
      try {
        writeEntry(archive, *index, entries[*index]);
        schedule.finish(*index);
      } catch (...) {
        schedule.fail(*index, std::current_exception());
      }
    }
  };
  std::vector<std::thread> helpers;
  std::exception_ptr openFailure;
  for (unsigned t = 1; t < std::max(1u, threads) && writable > 1; ++t) {
    helpers.emplace_back([&] {
      try {
        const ZipArchive own(archivePath);
        work(own);
      } catch (...) {
        schedule.fail(0, std::current_exception());  // stops the run; reported below
      }
    });
  }
  std::thread own([&] { work(listing); });

  // Progress in archive order, as each entry and all before it are on disk.
  for (std::size_t i = 0; i < writable && schedule.waitFor(i); ++i) {
    progress(static_cast<std::int64_t>((i + 1) * 100 / n));
  }
  own.join();
  for (auto& helper : helpers) helper.join();

  if (const auto error = schedule.error()) std::rethrow_exception(error);
  if (writable < n) {
    throw std::runtime_error("invalid file path in archive: " + entries[writable].name);
  }
}

}  // namespace quorvalix
