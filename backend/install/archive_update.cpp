#include "install/archive_update.hpp"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "bridge/json.hpp"
#include "core/text.hpp"
#include "install/paths.hpp"
#include "install/space_check.hpp"
#include "install/staging.hpp"
#include "install/zip_directory.hpp"
#include "jobs/job_runner.hpp"
#include "net/range_reader.hpp"
#include "net/sha256.hpp"
#include "platform/folders.hpp"
#include "platform/replace_file.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

// The end record without a comment, the ZIP64 records, and with them often the whole directory
// of a small archive; a longer comment is read after it.
constexpr std::uint64_t kTailBytes = 4 * 1024;
constexpr std::size_t kBlock = 1 << 20;

// What the archive holds, against what the folder holds.
struct Plan {
  std::vector<ArchivedFile> files;   // every file, each path once, sorted by path
  std::vector<std::string> folders;  // folder entries
  std::set<std::string> kept;        // files the folder holds unchanged
  // The entry that lands on each path (the last one of that path), by path.
  std::unordered_map<std::string, const ZipDirectoryEntry*> entryOf;
};

Plan planFor(const fs::path& installDir, const ZipDirectory& directory,
             const std::optional<std::vector<ArchivedFile>>& installed) {
  const fs::path base = cleanPath(installDir);
  Plan plan;
  for (const ZipDirectoryEntry& entry : directory.entries) {
    const fs::path target = archiveTarget(base, entry.name);
    if (target.empty()) throw std::runtime_error("invalid file path in archive: " + entry.name);
    if (target == base) continue;
    const std::u8string relative = target.lexically_relative(base).generic_u8string();
    const std::string path(relative.begin(), relative.end());
    if (entry.isFolder()) {
      plan.folders.push_back(path);
      continue;
    }
    plan.entryOf[path] = &entry;
  }
  std::map<std::string, const ArchivedFile*> had;
  if (installed) {
    for (const ArchivedFile& file : *installed) had[file.path] = &file;
  }
  for (const auto& [path, entry] : plan.entryOf) {
    const ArchivedFile file{path, entry->size, entry->crc};
    plan.files.push_back(file);
    const auto old = had.find(path);
    if (old != had.end() && *old->second == file) plan.kept.insert(path);
  }
  std::sort(plan.files.begin(), plan.files.end(),
            [](const ArchivedFile& a, const ArchivedFile& b) { return a.path < b.path; });
  return plan;
}

std::vector<ArchivedFile> removedBy(const std::vector<ArchivedFile>& previous, const Plan& plan) {
  std::vector<ArchivedFile> removed;
  for (const ArchivedFile& file : previous) {
    if (!plan.entryOf.contains(file.path)) removed.push_back(file);
  }
  return removed;
}

std::uint32_t crcOfFile(const fs::path& path, std::uint64_t expectedSize, bool& sizeMatches) {
  std::error_code ec;
  sizeMatches = fs::is_regular_file(path, ec) && fs::file_size(path, ec) == expectedSize && !ec;
  if (!sizeMatches) return 0;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(kBlock);
  uLong crc = crc32_z(0L, Z_NULL, 0);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(block.data()),
                  static_cast<std::size_t>(in.gcount()));
  }
  sizeMatches = !in.bad();
  return static_cast<std::uint32_t>(crc);
}

// A staged file an earlier try fetched and checked: written whole, it has the entry's size and
// CRC-32; one a kill cut short has not.
bool alreadyStaged(const fs::path& installDir, const ArchivedFile& file) {
  bool sized = false;
  const std::uint32_t crc = crcOfFile(stagedFile(installDir, file.path), file.size, sized);
  return sized && crc == file.crc;
}

// Percent of a known whole, never going down.
class Percent {
 public:
  Percent(std::string_view stage, const ArchiveUpdateReport& report)
      : stage_(stage), report_(report) {}
  void set(std::uint64_t done, std::uint64_t total) {
    const std::int64_t percent =
        total == 0 ? 100 : static_cast<std::int64_t>(std::min(done, total) * 100 / total);
    if (percent <= shown_) return;
    shown_ = percent;
    if (report_.progress) report_.progress(stage_, percent);
  }

 private:
  std::string_view stage_;
  const ArchiveUpdateReport& report_;
  std::int64_t shown_ = -1;
};

// ---- The delta ---------------------------------------------------------------------------------

// An entry's bytes in the archive: its local header, its data, and whatever follows up to the next
// entry (a data descriptor).
struct Extent {
  const ZipDirectoryEntry* entry;
  std::string path;  // empty: an entry not wanted, only passed over
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};

struct Span {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  std::vector<const Extent*> extents;  // in offset order, wanted or not
};

// A fetched entry whose contents do not match the directory.
struct EntryMismatch {
  const Extent* extent;
};

// Writes the wanted entries of one span into the staging folder as the span's bytes arrive: each
// local header is read, the data inflated (or copied) and counted, and the file checked against
// the directory's size and CRC-32 when its data ends.
class SpanWriter {
 public:
  SpanWriter(const fs::path& installDir, const Span& span) : installDir_(installDir), span_(span) {
    at_ = span.first;
  }
  ~SpanWriter() { endEntry(); }

  // Feeds the next bytes of the span; entries that do not match are collected in `failed`.
  void feed(std::string_view block, std::vector<const Extent*>& failed) {
    while (!block.empty() && index_ < span_.extents.size()) {
      const Extent& extent = *span_.extents[index_];
      if (at_ < extent.first) {  // the gap before an entry: passed over
        const std::uint64_t skip = std::min<std::uint64_t>(block.size(), extent.first - at_);
        advance(block, skip);
        continue;
      }
      if (extent.path.empty() || broken_) {
        const std::uint64_t skip = std::min<std::uint64_t>(block.size(), extent.end - at_);
        advance(block, skip);
        if (at_ == extent.end) next(failed);
        continue;
      }
      try {
        consume(extent, block);
      } catch (const EntryMismatch&) {
        broken_ = true;
      }
      if (at_ == extent.end) next(failed);
    }
  }

 private:
  void advance(std::string_view& block, std::uint64_t n) {
    block.remove_prefix(static_cast<std::size_t>(n));
    at_ += n;
  }

  void next(std::vector<const Extent*>& failed) {
    const Extent& extent = *span_.extents[index_];
    if (!extent.path.empty()) {
      if (!broken_ && !finished_) broken_ = true;  // the extent ended before the data did
      if (broken_) {
        endEntry();
        std::error_code ignored;
        fs::remove(stagedFile(installDir_, extent.path), ignored);
        failed.push_back(&extent);
      }
    }
    ++index_;
    header_.clear();
    headerSize_.reset();
    broken_ = finished_ = false;
    dataRead_ = written_ = 0;
  }

  void consume(const Extent& extent, std::string_view& block) {
    const ZipDirectoryEntry& entry = *extent.entry;
    if (!headerSize_ || header_.size() < *headerSize_) {
      const std::size_t want = headerSize_ ? *headerSize_ : 30;
      const std::size_t take = std::min(block.size(), want - header_.size());
      header_.append(block.substr(0, take));
      advance(block, take);
      if (!headerSize_ && header_.size() == 30) {
        headerSize_ = zipLocalHeaderSize(header_);
        if (!headerSize_) throw EntryMismatch{&extent};
      }
      if (!headerSize_ || header_.size() < *headerSize_) return;
      beginEntry(extent);
      if (entry.compressedSize == 0) finishEntry(extent);
      return;
    }
    if (finished_) {  // a data descriptor or padding up to the next entry
      advance(block, std::min<std::uint64_t>(block.size(), extent.end - at_));
      return;
    }
    const std::uint64_t take =
        std::min<std::uint64_t>(block.size(), entry.compressedSize - dataRead_);
    const std::string_view data = block.substr(0, static_cast<std::size_t>(take));
    if (entry.method == 0) {
      write(extent, data);
    } else {
      inflateInto(extent, data);
    }
    dataRead_ += take;
    advance(block, take);
    if (dataRead_ == entry.compressedSize) finishEntry(extent);
  }

  void beginEntry(const Extent& extent) {
    if (*headerSize_ + extent.entry->compressedSize > extent.end - extent.first) {
      throw EntryMismatch{&extent};
    }
    const fs::path target = stagedFile(installDir_, extent.path);
    platform::makeFolders(target.parent_path());
    out_.open(target, std::ios::binary | std::ios::trunc);
    if (!out_)
      throw std::system_error(errno, std::generic_category(), "open " + utf8FromPath(target));
    crc_ = crc32_z(0L, Z_NULL, 0);
    if (extent.entry->method == 8) {
      stream_ = z_stream{};
      if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
      inflating_ = true;
    }
  }

  void write(const Extent& extent, std::string_view data) {
    written_ += data.size();
    if (written_ > extent.entry->size) throw EntryMismatch{&extent};
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out_.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out_) {
      throw std::system_error(errno, std::generic_category(),
                              "write " + utf8FromPath(stagedFile(installDir_, extent.path)));
    }
  }

  void inflateInto(const Extent& extent, std::string_view data) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    char out[65536];
    do {
      if (streamEnded_) throw EntryMismatch{&extent};  // bytes after the end of the stream
      stream_.next_out = reinterpret_cast<Bytef*>(out);
      stream_.avail_out = sizeof out;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        throw EntryMismatch{&extent};
      }
      write(extent, std::string_view(out, sizeof out - stream_.avail_out));
      if (result == Z_STREAM_END) streamEnded_ = true;
    } while (stream_.avail_in > 0 || stream_.avail_out == 0);
  }

  void finishEntry(const Extent& extent) {
    const ZipDirectoryEntry& entry = *extent.entry;
    if ((inflating_ && !streamEnded_) || written_ != entry.size ||
        static_cast<std::uint32_t>(crc_) != entry.crc) {
      throw EntryMismatch{&extent};
    }
    endEntry();
    const fs::path target = stagedFile(installDir_, extent.path);
    if (!out_)
      throw std::system_error(errno, std::generic_category(), "close " + utf8FromPath(target));
    fs::permissions(target, entry.permissions(), fs::perm_options::replace);
    finished_ = true;
  }

  void endEntry() {
    if (inflating_) inflateEnd(&stream_);
    inflating_ = streamEnded_ = false;
    if (out_.is_open()) out_.close();
  }

  const fs::path& installDir_;
  const Span& span_;
  std::uint64_t at_ = 0;
  std::size_t index_ = 0;
  std::string header_;
  std::optional<std::uint64_t> headerSize_;
  std::uint64_t dataRead_ = 0;
  std::uint64_t written_ = 0;
  bool broken_ = false;
  bool finished_ = false;
  std::ofstream out_;
  uLong crc_ = 0;
  z_stream stream_{};
  bool inflating_ = false;
  bool streamEnded_ = false;
};

std::vector<Span> spansOf(const std::vector<Extent>& extents, std::uint64_t gap) {
  std::vector<Span> spans;
  std::uint64_t wanted = 0;  // bytes of the wanted extents so far
  std::uint64_t passed = 0;  // bytes of the gaps merged in so far: kept under 4 % of them
  for (const Extent& extent : extents) {
    if (extent.path.empty()) continue;
    wanted += extent.end - extent.first;
    const bool near = !spans.empty() && extent.first - spans.back().end <= gap &&
                      (passed + extent.first - spans.back().end) * 25 <= wanted;
    if (!near) {
      spans.push_back({extent.first, extent.end, {}});
      continue;
    }
    passed += extent.first - spans.back().end;
    spans.back().end = extent.end;
  }
  // Every extent a span covers, wanted or passed over, in offset order.
  std::size_t s = 0;
  for (const Extent& extent : extents) {
    while (s < spans.size() && spans[s].end <= extent.first) ++s;
    if (s < spans.size() && extent.first >= spans[s].first) spans[s].extents.push_back(&extent);
  }
  return spans;
}

// The delta: false when a whole download is the better way (too much changed), RangesUnavailable
// when the host cannot serve it.
bool updateByDelta(const fs::path& installDir, const ArchiveAsset& asset,
                   const std::string& version, const std::vector<ArchivedFile>& installed,
                   const std::vector<ArchivedFile>& previous, const ArchiveUpdateReport& report,
                   std::stop_token stop, const net::ResumePolicy& resume,
                   std::int64_t maxBytesPerSecond) {
  net::RangeReader reader(asset.url, {maxBytesPerSecond, resume, stop});
  const std::string tail = reader.readTail(kTailBytes);
  const auto archiveSize = static_cast<std::uint64_t>(reader.size());
  if (asset.size >= 0 && static_cast<std::uint64_t>(asset.size) != archiveSize) {
    throw net::RangesUnavailable("the archive on the host is not the one the feed describes");
  }
  const ZipDirectory directory =
      readZipDirectory(archiveSize, tail, [&reader](std::uint64_t offset, std::uint64_t length) {
        std::string bytes;
        reader.read(offset, length, [&bytes](std::string_view block) { bytes.append(block); });
        return bytes;
      });
  for (const ZipDirectoryEntry& entry : directory.entries) {
    if ((entry.method != 0 && entry.method != 8) || (entry.flags & 1) != 0) {
      throw net::RangesUnavailable("the archive has entries this reader cannot unpack alone");
    }
  }
  const Plan plan = planFor(installDir, directory, installed);

  // Each entry's extent reaches to the next entry's start, or to the directory.
  std::vector<const ZipDirectoryEntry*> byOffset;
  for (const ZipDirectoryEntry& entry : directory.entries) byOffset.push_back(&entry);
  std::sort(byOffset.begin(), byOffset.end(),
            [](auto* a, auto* b) { return a->localHeaderOffset < b->localHeaderOffset; });
  std::unordered_map<const ZipDirectoryEntry*, std::string> wantedPath;
  std::vector<std::string> staged;
  std::uint64_t stagedBytes = 0;
  for (const ArchivedFile& file : plan.files) {
    if (plan.kept.contains(file.path)) continue;
    staged.push_back(file.path);
    if (alreadyStaged(installDir, file)) continue;
    wantedPath[plan.entryOf.at(file.path)] = file.path;
    stagedBytes += file.size;
  }
  std::vector<Extent> extents;
  for (std::size_t i = 0; i < byOffset.size(); ++i) {
    const std::uint64_t first = byOffset[i]->localHeaderOffset;
    std::uint64_t end = directory.offset;
    for (std::size_t k = i + 1; k < byOffset.size(); ++k) {
      if (byOffset[k]->localHeaderOffset > first) {
        end = byOffset[k]->localHeaderOffset;
        break;
      }
    }
    const auto wanted = wantedPath.find(byOffset[i]);
    extents.push_back({byOffset[i], wanted == wantedPath.end() ? "" : wanted->second, first, end});
  }
  const std::vector<Span> spans = spansOf(extents, kSpanMergeGap);
  std::uint64_t fetchBytes = 0;
  for (const Span& span : spans) fetchBytes += span.end - span.first;
  if (static_cast<double>(fetchBytes) > kDeltaShareLimit * static_cast<double>(archiveSize)) {
    return false;
  }
  requireDiskSpace({{installDir, stagedBytes}});
  const std::uint64_t fetchedBefore = reader.received();
  if (report.planned) {
    report.planned({true, static_cast<std::int64_t>(fetchedBefore + fetchBytes),
                    static_cast<std::int64_t>(archiveSize)});
  }

  Percent downloading("downloading", report);
  const auto fetch = [&](const Span& span, std::vector<const Extent*>& failed) {
    SpanWriter writer(installDir, span);
    reader.read(span.first, span.end - span.first, [&](std::string_view block) {
      writer.feed(block, failed);
      downloading.set(reader.received() - fetchedBefore, fetchBytes);
    });
  };
  std::vector<const Extent*> failed;
  for (const Span& span : spans) {
    throwIfStopped(stop);
    fetch(span, failed);
  }
  // Fetched once more on its own: a second mismatch is the archive's, not the network's.
  for (const Extent* extent : failed) {
    throwIfStopped(stop);
    Span alone{extent->first, extent->end, {extent}};
    std::vector<const Extent*> again;
    fetch(alone, again);
    if (!again.empty()) {
      throw std::runtime_error("the archive's file " + extent->path +
                               " does not match its directory");
    }
  }
  downloading.set(fetchBytes, fetchBytes);

  Percent extracting("extracting", report);
  commitStagedUpdate(installDir,
                     {version, plan.files, staged, plan.folders, removedBy(previous, plan)},
                     [&extracting](std::int64_t percent) { extracting.set(percent, 100); });
  extracting.set(1, 1);
  return true;
}

// The directory of the archive file at `path`.
ZipDirectory directoryOfFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const std::uint64_t size = fs::file_size(path, ec);
  if (!in || ec) throw std::runtime_error(std::string(kNotAZipArchive));
  const auto bytesAt = [&in](std::uint64_t offset, std::uint64_t length) {
    std::string bytes(length, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::uint64_t>(in.gcount()) != length) {
      throw std::runtime_error(std::string(kNotAZipArchive));
    }
    return bytes;
  };
  const std::uint64_t tailLength = std::min(size, kZipTailBytes);
  return readZipDirectory(size, bytesAt(size - tailLength, tailLength), bytesAt);
}

// ---- The whole archive -------------------------------------------------------------------------

// The staged archive, and what it is a download of: continued only for the same file.
class StagedArchive {
 public:
  StagedArchive(const fs::path& installDir, const ArchiveAsset& asset)
      : path_(stagedArchive(installDir)), about_(fs::path(path_).concat(".json")) {
    const Json identity{{"url", asset.url}, {"digest", asset.digest}, {"size", asset.size}};
    std::ifstream in(about_, std::ios::binary);
    const Json earlier = in ? Json::parse(in, nullptr, false) : Json();
    in.close();
    std::error_code ec;
    if (earlier == identity && asset.size >= 0 && fs::is_regular_file(path_, ec)) {
      earlierBytes_ = static_cast<std::int64_t>(fs::file_size(path_, ec));
      if (ec || earlierBytes_ > asset.size) earlierBytes_ = 0;
    }
    platform::makeFolders(path_.parent_path());
    if (earlierBytes_ == 0) {
      restart();
      platform::replaceFileWithText(about_, fs::perms(0644), identity.dump());
    }
  }

  const fs::path& path() const { return path_; }
  std::int64_t earlierBytes() const { return earlierBytes_; }

  void replay(const std::function<void(std::string_view)>& add) const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> block(kBlock);
    std::int64_t left = earlierBytes_;
    while (left > 0 && in.read(block.data(), static_cast<std::streamsize>(
                                                 std::min<std::int64_t>(left, kBlock)))) {
      add(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
      left -= in.gcount();
    }
    if (left > 0) throw std::runtime_error("read " + utf8FromPath(path_) + ": the file is shorter");
  }

  void write(std::string_view block) {
    if (!out_.is_open()) out_.open(path_, std::ios::binary | std::ios::app);
    out_.write(block.data(), static_cast<std::streamsize>(block.size()));
    if (!out_)
      throw std::system_error(errno, std::generic_category(), "write " + utf8FromPath(path_));
  }
  void restart() {
    out_.close();
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_)
      throw std::system_error(errno, std::generic_category(), "open " + utf8FromPath(path_));
    earlierBytes_ = 0;
  }
  // Gone, with what it is a download of: the next try starts from its first byte.
  void discard() {
    out_.close();
    std::error_code ignored;
    fs::remove(path_, ignored);
    fs::remove(about_, ignored);
    fs::remove(path_.parent_path(), ignored);  // when nothing else waits there
  }
  void close() {
    if (!out_.is_open()) return;
    out_.close();
    if (!out_)
      throw std::system_error(errno, std::generic_category(), "write " + utf8FromPath(path_));
  }

 private:
  fs::path path_;
  fs::path about_;
  std::int64_t earlierBytes_ = 0;
  std::ofstream out_;
};

void updateByWholeArchive(const fs::path& installDir, const ArchiveAsset& asset,
                          const std::string& version,
                          const std::optional<std::vector<ArchivedFile>>& installed,
                          const std::vector<ArchivedFile>& previous,
                          const ArchiveUpdateReport& report, std::stop_token stop,
                          const net::ResumePolicy& resume, std::int64_t maxBytesPerSecond) {
  StagedArchive archive(installDir, asset);
  if (asset.size >= 0) {
    try {
      // The archive, and as much again for what it unpacks to, until its directory tells.
      requireDiskSpace({{installDir, static_cast<std::uint64_t>(
                                         asset.size - archive.earlierBytes() + asset.size)}});
    } catch (...) {
      if (archive.earlierBytes() == 0) archive.discard();  // refused before its first byte
      throw;
    }
  }
  if (report.planned) {
    report.planned({false, asset.size < 0 ? -1 : asset.size - archive.earlierBytes(), asset.size});
  }
  Percent downloading("downloading", report);
  bool complete = false;
  if (archive.earlierBytes() == asset.size && asset.size > 0) {
    // Fetched whole by an earlier try: only the digest is left to check.
    net::Sha256 hash;
    archive.replay([&hash](std::string_view block) { hash.add(block); });
    complete = asset.digest.empty() || "sha256:" + hash.hex() == asciiLower(asset.digest);
    if (!complete) archive.restart();
  }
  // A download cut short is kept to go on from; an archive that is complete but wrong never is.
  const auto discardingWhenWrong = [&archive](const auto& work) {
    try {
      work();
    } catch (const JobStopped&) {
      throw;
    } catch (const std::system_error&) {
      throw;  // the disk, not the archive: a full disk may be freed
    } catch (const std::exception&) {
      archive.discard();
      throw;
    }
  };
  if (!complete) {
    try {
      net::download({
          .url = asset.url,
          .write = [&archive](std::string_view block) { archive.write(block); },
          .progress = [&downloading](std::int64_t percent) { downloading.set(percent, 100); },
          .restart = [&archive] { archive.restart(); },
          .digest = asset.digest,  // checked before anything is unpacked
          .maxBytesPerSecond = maxBytesPerSecond,
          .resume = resume,
          .earlierBytes = archive.earlierBytes(),
          .replayEarlier = [&archive](const auto& add) { archive.replay(add); },
          .stop = stop,
      });
    } catch (const std::exception& error) {
      if (error.what() == net::kDigestMismatch) archive.discard();
      throw;
    }
  }
  archive.close();
  if (complete) downloading.set(1, 1);

  ZipDirectory directory;
  discardingWhenWrong([&] { directory = directoryOfFile(archive.path()); });
  const Plan plan = planFor(installDir, directory, installed);
  std::uint64_t unpacked = 0;
  std::vector<std::string> staged;
  for (const ArchivedFile& file : plan.files) {
    if (plan.kept.contains(file.path)) continue;
    staged.push_back(file.path);
    unpacked += file.size;
  }
  requireDiskSpace({{installDir, unpacked}});

  const fs::path stagedFiles = stagedFile(installDir, "x").parent_path();
  fs::remove_all(stagedFiles);
  Percent extracting("extracting", report);
  std::vector<ArchivedFile> files;
  discardingWhenWrong([&] {
    files = extractZipWithProgress(
        archive.path(), stagedFiles,
        [&extracting](std::int64_t percent) { extracting.set(percent, 100); }, 2, stop, {},
        [&plan](const ArchivedFile& file) { return plan.kept.contains(file.path); });
  });
  commitStagedUpdate(installDir, {version, files, staged, plan.folders, removedBy(previous, plan)});
  extracting.set(1, 1);
}

}  // namespace

void updateFromArchive(const fs::path& installDir, const ArchiveAsset& asset,
                       const std::string& version,
                       const std::optional<std::vector<ArchivedFile>>& installed,
                       const std::vector<ArchivedFile>& previous, const ArchiveUpdateReport& report,
                       std::stop_token stop, const net::ResumePolicy& resume,
                       std::int64_t maxBytesPerSecond) {
  platform::makeFolders(installDir);
  // A commit a kill cut short goes in before anything else reads the folder.
  completeInterruptedCommit(installDir);
  if (installed) {
    try {
      if (updateByDelta(installDir, asset, version, *installed, previous, report, stop, resume,
                        maxBytesPerSecond)) {
        return;
      }
    } catch (const net::RangesUnavailable&) {
      // The whole archive, as without a record.
    }
  }
  updateByWholeArchive(installDir, asset, version, installed, previous, report, stop, resume,
                       maxBytesPerSecond);
}

}  // namespace quorvalix
