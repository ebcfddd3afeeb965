#include "install/archive.hpp"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "install/paths.hpp"
#include "install/zip_directory.hpp"
#include "jobs/job_runner.hpp"
#include "jobs/worker_threads.hpp"
#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

constexpr std::size_t kCopyBlock = 65536;

std::string zipErrorText(int code, int systemError) {
  zip_error_t error;
  zip_error_init(&error);
  zip_error_set(&error, code, systemError);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The archive file as a libzip source that answers reads from a 1 MiB window of the file. libzip's
// own file source seeks before every read of an entry and reads through a 4 KiB stdio buffer: two
// system calls per 4 KiB. Entries are read front to back, so the window answers nearly every read.
class ArchiveFile {
 public:
  explicit ArchiveFile(const fs::path& path) : in_(path, std::ios::binary) {
    // The reader's own errors for a file it cannot open.
    if (!in_)
      throw std::runtime_error(errno == ENOENT ? zipErrorText(ZIP_ER_NOENT, 0)
                                               : zipErrorText(ZIP_ER_OPEN, errno));
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw std::runtime_error(zipErrorText(ZIP_ER_OPNOTSUPP, 0));
    size_ = fs::file_size(path, ec);
    if (ec) throw std::runtime_error(zipErrorText(ZIP_ER_READ, ec.value()));
    zip_error_init(&error_);
  }
  ~ArchiveFile() { zip_error_fini(&error_); }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  static zip_int64_t call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<ArchiveFile*>(self)->answer(data, length, command);
  }

 private:
  static constexpr std::size_t kWindow = 1 << 20;

  zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t to =
            zip_source_seek_compute_offset(offset_, size_, data, length, &error_);
        if (to < 0) return -1;
        offset_ = static_cast<zip_uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(offset_);
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->size = size_;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0;  // an empty file is no archive, as for libzip's own file source
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_ACCEPT_EMPTY, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_int64_t read(char* out, zip_uint64_t length) {
    zip_uint64_t done = 0;
    while (done < length && offset_ < size_) {
      if (offset_ < windowStart_ || offset_ >= windowStart_ + window_.size()) {
        window_.resize(static_cast<std::size_t>(std::min<zip_uint64_t>(kWindow, size_ - offset_)));
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset_));
        in_.read(window_.data(), static_cast<std::streamsize>(window_.size()));
        window_.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount())));
        windowStart_ = offset_;
        if (window_.empty()) {  // the file is shorter than it was
          zip_error_set(&error_, ZIP_ER_READ, errno ? errno : EIO);
          return -1;
        }
      }
      const zip_uint64_t n = std::min(length - done, windowStart_ + window_.size() - offset_);
      std::memcpy(out + done, window_.data() + (offset_ - windowStart_), n);
      done += n;
      offset_ += n;
    }
    return static_cast<zip_int64_t>(done);
  }

  std::ifstream in_;
  zip_uint64_t size_ = 0;
  zip_uint64_t offset_ = 0;
  std::vector<char> window_;
  zip_uint64_t windowStart_ = 0;
  zip_error_t error_;
};

// One open archive; libzip handles are not safe to share between threads, so each worker opens
// its own.
class ZipArchive {
 public:
  explicit ZipArchive(const fs::path& path) {
    auto file = std::make_unique<ArchiveFile>(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&ArchiveFile::call, file.get(), &error);
    if (source == nullptr) fail(error);
    file.release();  // the source frees it
    handle_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (handle_ == nullptr) {
      zip_source_free(source);
      fail(error);
    }
    zip_error_fini(&error);
  }
  ~ZipArchive() { zip_discard(handle_); }
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  zip_t* get() const { return handle_; }
  [[noreturn]] void fail() const { throw std::runtime_error(zip_strerror(handle_)); }

 private:
  [[noreturn]] static void fail(zip_error_t& error) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(text);
  }

  zip_t* handle_ = nullptr;
};

struct Entry {
  std::string name;
  fs::path target;  // empty: outside the install folder
  bool isFolder = false;
  fs::perms permissions = fs::perms(0644);      // as the archive records them
  std::optional<std::size_t> sameTargetBefore;  // the last earlier entry landing on the same path
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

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
    // The central directory is read already: its sizes and checksums cost nothing more.
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0) archive.fail();
    if (stat.valid & ZIP_STAT_SIZE) entry.size = stat.size;
    if (stat.valid & ZIP_STAT_CRC) entry.crc = stat.crc;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) != 0) {
      archive.fail();
    }
    // The directory reader's rules, so that an update fetching single entries writes the same.
    ZipDirectoryEntry described;
    described.name = entry.name;
    described.system = system;
    described.externalAttributes = attributes;
    entry.isFolder = described.isFolder();
    entry.permissions = described.permissions();
  }
  return entries;
}

// The path of `target` below `base` with "/" separators, as the manifest and repair name files.
std::string relativeName(const fs::path& base, const fs::path& target) {
  const std::u8string name = target.lexically_relative(base).generic_u8string();
  return std::string(name.begin(), name.end());
}

// The contents of entry `index` into the file `to`.
void copyEntry(const ZipArchive& archive, zip_uint64_t index, const fs::path& to) {
  const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> source(
      zip_fopen_index(archive.get(), index, 0), &zip_fclose);
  if (!source) archive.fail();
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) throw std::system_error(errno, std::generic_category(), "open " + utf8FromPath(to));
  std::vector<char> block(kCopyBlock);
  for (;;) {
    // The reader checks the entry's length and checksum when it reaches the end.
    const zip_int64_t got = zip_fread(source.get(), block.data(), block.size());
    if (got < 0) throw std::runtime_error(zip_file_strerror(source.get()));
    if (got == 0) break;
    out.write(block.data(), got);
    if (!out) throw std::system_error(errno, std::generic_category(), "write " + utf8FromPath(to));
  }
  out.close();
  if (!out) throw std::system_error(errno, std::generic_category(), "close " + utf8FromPath(to));
}

void writeEntry(const ZipArchive& archive, zip_uint64_t index, const Entry& entry) {
  if (entry.isFolder) {
    platform::makeFolders(entry.target);
    return;
  }
  platform::makeFolders(entry.target.parent_path());
  copyEntry(archive, index, entry.target);
  fs::permissions(entry.target, entry.permissions, fs::perm_options::replace);
}

// Entries handed out in archive order to the workers. Whichever worker completes the entry that
// comes next in archive order reports it, and every later one already written, under the lock: the
// reports keep archive order without a thread of their own waking up for each entry.
class Schedule {
 public:
  Schedule(std::size_t count, std::size_t total, const EntryProgress& progress)
      : done_(count, false), total_(total), progress_(progress) {}

  // The next entry to write, or nothing when all are handed out or a failure stopped the run.
  std::optional<std::size_t> take() {
    const std::size_t index = next_.fetch_add(1);
    if (index >= done_.size() || stopped_) return std::nullopt;
    return index;
  }

  void finish(std::size_t index) {
    std::lock_guard lock(mutex_);
    done_[index] = true;
    report();
    changed_.notify_all();
  }

  void fail(std::size_t index, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    stop(index, error);
    report();
    changed_.notify_all();
  }

  // Waits until entry `index` is written; false when the run stopped at or before it. An entry
  // landing on the path of an earlier one waits for it, so the later content wins, as in archive
  // order. The earlier entry was handed out first, so its worker is busy with it, never waiting.
  bool waitFor(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_[index] || (failedAt_ && *failedAt_ <= index); });
    return done_[index];
  }

  std::exception_ptr error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  // With the lock held. Entries from the first failed one on are never reported.
  void report() {
    while (reported_ < done_.size() && done_[reported_] &&
           !(failedAt_ && *failedAt_ <= reported_)) {
      try {
        progress_(static_cast<std::int64_t>((reported_ + 1) * 100 / total_));
      } catch (...) {
        stop(reported_, std::current_exception());
        return;
      }
      ++reported_;
    }
  }

  void stop(std::size_t index, std::exception_ptr error) {
    stopped_ = true;
    if (!failedAt_ || index < *failedAt_) {
      failedAt_ = index;
      error_ = error;
    }
  }

  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> done_;
  std::size_t reported_ = 0;
  const std::size_t total_;
  const EntryProgress& progress_;
  std::optional<std::size_t> failedAt_;
  std::exception_ptr error_;
};

}  // namespace

std::vector<ArchivedFile> extractZipWithProgress(
    const fs::path& archivePath, const fs::path& installDir, const EntryProgress& progress,
    unsigned threads, std::stop_token stop, const std::function<void()>& beforeWriting,
    const std::function<bool(const ArchivedFile&)>& skip) {
  const fs::path base = cleanPath(installDir);
  const ZipArchive listing(archivePath);
  std::vector<Entry> entries = listEntries(listing, base);
  if (beforeWriting) beforeWriting();
  const std::size_t n = entries.size();

  // Only the entries before the first one that escapes the folder are written.
  std::size_t writable = 0;
  while (writable < n && !entries[writable].target.empty()) ++writable;
  std::unordered_map<fs::path::string_type, std::size_t> lastOnPath;
  for (std::size_t i = 0; i < writable; ++i) {
    const auto [earlier, first] = lastOnPath.try_emplace(entries[i].target.native(), i);
    if (!first) entries[i].sameTargetBefore = std::exchange(earlier->second, i);
  }

  Schedule schedule(writable, n, progress);
  auto work = [&](const ZipArchive& archive) {
    while (const auto index = schedule.take()) {
      try {
        throwIfStopped(stop);
        const Entry& entry = entries[*index];
        if (entry.sameTargetBefore && !schedule.waitFor(*entry.sameTargetBefore)) break;
        if (!(skip && !entry.isFolder &&
              skip({relativeName(base, entry.target), entry.size, entry.crc}))) {
          writeEntry(archive, *index, entry);
        }
        schedule.finish(*index);
      } catch (...) {
        schedule.fail(*index, std::current_exception());
      }
    }
  };
  // Each helper reads through an archive handle of its own; a failure to open one stops the run
  // like any entry's, reported below.
  runOnWorkerThreads(threads, writable, [&](unsigned worker) {
    if (worker == 0) return work(listing);
    try {
      const ZipArchive own(archivePath);
      work(own);
    } catch (...) {
      schedule.fail(0, std::current_exception());
    }
  });

  if (const auto error = schedule.error()) std::rethrow_exception(error);
  if (writable < n) {
    throw std::runtime_error("invalid file path in archive: " + entries[writable].name);
  }
  // Each path once, with the entry that landed on it last.
  std::vector<bool> overwritten(n, false);
  for (const Entry& entry : entries) {
    if (entry.sameTargetBefore) overwritten[*entry.sameTargetBefore] = true;
  }
  std::vector<ArchivedFile> files;
  for (std::size_t i = 0; i < n; ++i) {
    const Entry& entry = entries[i];
    if (entry.isFolder || overwritten[i] || entry.target == base) continue;
    files.push_back({relativeName(base, entry.target), entry.size, entry.crc});
  }
  std::sort(files.begin(), files.end(),
            [](const ArchivedFile& a, const ArchivedFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace quorvalix
