// Install benchmark driver: generates its data from a fixed seed, then times our unpacking,
// download and move (with their progress events going to a counting sink) against bsdtar, unzip, a
// bare libcurl loop, the curl command and mv, alternating in one run. Every case runs as a child
// process timed from fork to exit, so start-up costs are paid alike. See bench/README.md.
//
//   install_bench gen <folder>                    game.zip and download.bin in <folder>
//   install_bench run --archive A --url U --download-size N --disk D --shm S [--runs R]
//                     [--only unzip,download,move] [--raw FILE] [--download-digest sha256:HEX]
// The other commands are the children that `run` starts:
//   install_bench ours-unzip <archive> <folder>
//   install_bench ours-download <url> <folder> [<digest>]
//                                                 the file lands in <folder> (as TMPDIR); with
//                                                 the feed's digest it is checked while written
//   install_bench ours-move <from> <to>           config under $XDG_CONFIG_HOME
//   install_bench curl-loop <url> <file>          libcurl, 64 KiB blocks written as they come
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/events.hpp"
#include "install/events.hpp"
#include "config/config.hpp"
#include "install/archive.hpp"
#include "install/folder_actions.hpp"
#include "install/game_files.hpp"
#include "net/download.hpp"
#include "platform/temporary_file.hpp"

namespace fs = std::filesystem;
using namespace quorvalix;

namespace {

// The single way out on an error. main catches it, prints the text and returns 1; when that
// happens in a child, timeChild in the parent sees the status and ends the whole benchmark.
[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

// ---- The children
// ---------------------------------------------------------------------------------

// Stands in for the shell: every event is put in its envelope and encoded as the page would get it,
// then only counted.
class CountingSink : public EventSink {
 public:
  // The encoded text is thrown away after its length is taken, but the encoding itself is work
  // that the timing is meant to include. The counters are atomic, so events may come from several
  // threads at once.
  void emit(std::string_view name, Json::array_t payloadValues) override {
    bytes_ += eventEnvelope(name, std::move(payloadValues)).dump().size();
    ++count_;
  }
  // timeChild keeps just the first line of a child's output, so this has to stay a single line and
  // the first one printed. It ends up in the events column of the table.
  void report() const { std::printf("events %lld bytes %lld\n", count_.load(), bytes_.load()); }

 private:
  std::atomic<long long> count_{0};
  std::atomic<long long> bytes_{0};
};

int oursUnzip(const fs::path& archive, const fs::path& folder) {
  CountingSink events;
  // The callback holds a reference to `events`, which therefore has to outlive the call; the
  // totals are printed once unpacking has returned.
  extractZipWithProgress(archive, folder, [&events](std::int64_t percent) {
    events.emit(kDownloadProgressEvent, {DownloadProgress{"extracting", percent}});
  });
  events.report();
  return 0;
}

// Unpacks and records the installed files, as an install does; untimed preparation of the check.
int oursInstall(const fs::path& archive, const fs::path& folder) {
  // The list of files returned by the unpacking goes straight into the manifest, which oursVerify
  // later checks against. The empty callback drops the progress.
  writeFilesManifest(folder, extractZipWithProgress(archive, folder, [](std::int64_t) {}));
  return 0;
}

// The check of every installed file with its progress events; fails on anything damaged.
int oursVerify(const fs::path& folder) {
  CountingSink events;
  const GameFilesReport report = verifyFolder(folder, [&events](std::int64_t percent) {
    events.emit(kVerifyProgressEvent, {DownloadProgress{"verifying", percent}});
  });
  events.report();
  // A missing manifest counts as a failure too: with no record there is nothing to compare, and
  // such a run must not pass for a fast check.
  if (!report.hasManifest || !report.missing.empty() || !report.changed.empty()) {
    fail("the installed files do not check intact");
  }
  return 0;
}

// Reads every file below `folder` once, 1 MiB at a time, on one thread: a read floor without any
// program start per file or pipe in the way.
int readAll(const fs::path& folder) {
  // One buffer serves all files, so no allocation per file is added to the floor being measured.
  std::vector<char> block(1 << 20);
  std::uintmax_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY);
    if (fd < 0) fail("cannot open " + entry.path().string());
    // A read may return less than was asked for, so the loop goes on until nothing more comes and
    // adds up what really arrived.
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) total += got;
    ::close(fd);
  }
  // Takes the place of the event totals in the table, where it shows how much data the floor
  // stands for.
  std::printf("bytes %ju\n", total);
  return 0;
}

// As the game download does it: a temporary file, the shared downloader, one event per block. The
// file is kept so that deleting 500 MB is not timed; `run` deletes it.
int oursDownload(const std::string& url, const fs::path& folder, const std::string& digest) {
  ::setenv("TMPDIR", folder.c_str(), 1);
  CountingSink events;
  // TMPDIR has to be set before this line, as the file is created in the temporary folder of that
  // moment; `run` looks for it in exactly that folder.
  platform::TemporaryFile file("quorvalix-", ".zip");
  file.keep();
  // The callbacks all act on the one temporary file and the one sink above. A restart empties the
  // file, so blocks of an abandoned attempt do not stay in front of the new ones. The digest is
  // empty when the command line gave none.
  net::download({
      .url = url,
      .write = [&file](std::string_view block) { file.write(block); },
      .progress =
          [&events](std::int64_t percent) {
            events.emit(kDownloadProgressEvent, {DownloadProgress{"downloading", percent}});
          },
      .restart = [&file] { file.truncate(); },
      .digest = digest,
  });
  // Closing belongs to the timed work, so it comes before the totals are printed and the process
  // ends.
  file.close();
  events.report();
  return 0;
}

// moveInstallDir is told only where to go. Where the game is now comes from the configuration, so
// that has to be saved first; `run` points the configuration at a folder of its own.
int oursMove(const fs::path& from, const fs::path& to) {
  saveConfig(from.string());
  CountingSink events;
  moveInstallDir(events, to.string());
  events.report();
  return 0;
}

// The peer for the downloader: libcurl with the same block size and nothing else. libcurl hands
// over 16 KiB pieces, which are gathered into 64 KiB blocks before each write.
struct BlockWriter {
  int fd;
  std::vector<char> block = std::vector<char>(65536);
  // Bytes gathered in `block` and not yet written. Between two calls of takePiece it stays below
  // the block size, because a full block is written at once.
  std::size_t used = 0;

  // write may accept only part of the block, so the loop continues from where it stopped. `used`
  // is reset only after everything went out, and with nothing gathered the call succeeds without
  // writing.
  bool writeBlock() {
    for (std::size_t done = 0; done < used;) {
      const ssize_t n = ::write(fd, block.data() + done, used - done);
      if (n < 0) return false;
      done += static_cast<std::size_t>(n);
    }
    used = 0;
    return true;
  }
};

// libcurl's write callback. With 60,000 bytes gathered and a piece of 16,384, the first pass
// copies 5,536 and writes the full block, and the second keeps the remaining 10,848 for later.
std::size_t takePiece(char* data, std::size_t size, std::size_t count, void* opaque) {
  auto& writer = *static_cast<BlockWriter*>(opaque);
  const std::size_t total = size * count;
  for (std::size_t done = 0; done < total;) {
    const std::size_t n = std::min(total - done, writer.block.size() - writer.used);
    std::memcpy(writer.block.data() + writer.used, data + done, n);
    writer.used += n;
    done += n;
    // Returning anything other than the size of the piece makes libcurl stop the transfer with a
    // write error, which curlLoop then reports.
    if (writer.used == writer.block.size() && !writer.writeBlock()) return 0;
  }
  return total;
}

int curlLoop(const std::string& url, const fs::path& file) {
  // Only the descriptor is given; the buffer and its fill count take their defaults from the
  // struct.
  BlockWriter writer{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (writer.fd < 0) fail("open " + file.string() + ": " + std::strerror(errno));
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  // Sets the receive buffer to the block size. The pieces passed to the callback have their own
  // upper limit in libcurl, which is why BlockWriter has to gather them.
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 65536L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &takePiece);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &writer);
  const CURLcode result = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(h);
  // The last block is rarely full and takePiece writes only full ones. Of the generated
  // 500,000,000 bytes, 7,629 blocks go out during the transfer and the final 25,856 bytes here.
  const bool written = writer.writeBlock();
  ::close(writer.fd);
  if (result != CURLE_OK) fail(curl_easy_strerror(result));
  // libcurl counts a delivered error page as a success unless told otherwise, so the status is
  // checked separately.
  if (status != 200) fail("HTTP " + std::to_string(status));
  if (!written) fail("write " + file.string() + ": " + std::strerror(errno));
  return 0;
}

// ---- Data
// -----------------------------------------------------------------------------------------

// Only the engine's raw output is used: std::mt19937_64's sequence is fixed by the standard, the
// distributions are not.
class Random {
 public:
  // Every draw moves the one engine on, so the order of calls is part of the generated data: an
  // extra draw anywhere changes everything that follows it.
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t next() { return engine_(); }
  // Gives 0 to n - 1; n must not be zero.
  std::uint64_t below(std::uint64_t n) { return engine_() % n; }
  // Keeps the upper 53 bits, as many as a double holds exactly, and scales them into the range
  // from 0 up to but not including 1. TextMaker::word relies on never getting 1, which would index
  // past its last word.
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

// Another value gives other files, and timings taken with them can no longer be compared with
// earlier ones.
constexpr std::uint64_t kSeed = 20261215;

// Fills eight bytes per draw and then takes one draw for each byte left over: 20 bytes use two
// whole words and four more draws. memcpy is used because `out` need not be aligned for a 64-bit
// write.
void fillRandom(Random& random, char* out, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t word = random.next();
    std::memcpy(out + i, &word, 8);
  }
  for (; i < size; ++i) out[i] = static_cast<char>(random.next());
}

// Text like a game's data and scripts: many lines repeat (keys, boilerplate), the others are words
// from a small vocabulary, a few of them far more often than the rest, and numbers.
class TextMaker {
 public:
  // Keeps a reference to `random`, which must outlive this object. The 3,000 words have 2 to 10
  // letters each, and the same word may come up twice.
  explicit TextMaker(Random& random) : random_(random) {
    for (int w = 0; w < 3000; ++w) {
      std::string word;
      const auto length = 2 + random_.below(9);
      for (std::uint64_t c = 0; c < length; ++c) word += static_cast<char>('a' + random_.below(26));
      words_.push_back(word);
    }
    // Comes after the words are complete, since wordLine picks from them. These 400 lines are the
    // ones that fill repeats.
    for (int l = 0; l < 400; ++l) lines_.push_back(wordLine());
  }

  void fill(char* out, std::size_t size) {
    std::size_t at = 0;
    auto put = [&](std::string_view text) {
      // Cuts the text at the end of the buffer, so exactly `size` bytes are written and the last
      // line may break off in the middle. Once the buffer is full, further calls copy nothing.
      const std::size_t n = std::min(text.size(), size - at);
      std::memcpy(out + at, text.data(), n);
      at += n;
    };
    while (at < size) {
      // Of ten draws, on average six repeat a stored line, two write a key with a number and two
      // make a new line. This mix decides how well the text deflates.
      const auto kind = random_.below(10);
      if (kind < 6) {
        put(lines_[random_.below(lines_.size())]);
      } else if (kind < 8) {
        put("  ");
        put(word());
        put(" = ");
        put(std::to_string(random_.below(100000)));
        put("\n");
      } else {
        put(wordLine());
      }
    }
  }

 private:
  const std::string& word() {
    const double u = random_.unit();
    // Cubing pulls the draws towards the front of the list: u = 0.5 gives 0.125 and so word 375 of
    // 3,000, which means that half of all picks come from the first eighth of the words.
    return words_[static_cast<std::size_t>(u * u * u * static_cast<double>(words_.size()))];
  }

  std::string wordLine() {
    std::string line;
    // A line has 4 to 15 words; a space follows each but the last, which gets the full stop and
    // the line break.
    const auto count = 4 + random_.below(12);
    for (std::uint64_t w = 0; w < count; ++w) {
      line += word();
      line += w + 1 < count ? " " : ".\n";
    }
    return line;
  }

  Random& random_;
  std::vector<std::string> words_;
  std::vector<std::string> lines_;
};

// `count` sizes drawn log-uniformly between `low` and `high`, scaled so that they add up to
// `total`.
std::vector<std::size_t> sizes(Random& random, std::size_t count, double low, double high,
                               std::size_t total) {
  std::vector<double> raw(count);
  double sum = 0;
  // Spreads the draws evenly over the logarithm, so small sizes are far more common than large
  // ones. With 300 and 120,000 as limits, a draw of 0.5 gives 6,000, not the middle near 60,000.
  for (double& r : raw) sum += r = std::exp(std::log(low) + random.unit() * std::log(high / low));
  std::vector<std::size_t> out(count);
  std::size_t given = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Scaling to the total can take a size outside `low` and `high`. The result is rounded down
    // but kept at 1 or more, so no file comes out empty.
    out[i] = std::max<std::size_t>(1, static_cast<std::size_t>(raw[i] * total / sum));
    given += out[i];
  }
  // The last file takes the bytes lost to rounding down. If the minimum of 1 has pushed the sum
  // past `total`, the inner min makes the difference zero instead of letting the unsigned
  // subtraction wrap. `count` must be at least 1.
  out.back() += total - std::min(total, given);
  return out;
}

struct Planned {
  std::string name;
  // The kind decides what addEntry fills the entry with; Mixed alternates stretches of text and
  // random bytes.
  enum Kind { Folder, Text, Media, Mixed } kind;
  std::size_t size = 0;
};

// Shaped like the game's archive: 5,263 entries, 307 MB unpacked, 234 MB deflated. 40 folder
// entries; 4,984 small text files (100 MB, 36 MB deflated); 235 random-byte media files (80 MB);
// four large files, two of random bytes (50 and 40 MB) and two half text, half random (25 and
// 12 MB, about three quarters of that deflated).
std::vector<Planned> planArchive(Random& random) {
  std::vector<Planned> plan;
  // This file and the next hold 62 MB and the two added at the end 65 MB; with 180 MB of small
  // files that makes the 307 MB.
  plan.push_back({"Quorvalix.exe", Planned::Mixed, 12'000'000});
  plan.push_back({"Content.pak", Planned::Media, 50'000'000});
  const std::vector<std::string> textTops = {"Data/", "Plugins/", "Text/"};
  const std::vector<std::string> mediaTops = {"Audio/", "Graphics/", "Movies/"};
  // 6 top folders + 34 below them = 40 folder entries.
  std::vector<std::string> textFolders, mediaFolders;
  // Remembers each top folder with the folders below it in the order they are made, so the entries
  // can be written in that order later.
  std::vector<std::pair<std::string, std::vector<std::string>>> tree;
  for (int t = 0; t < 3; ++t) {
    std::vector<std::string> below;
    // 14, 5 and 5 folders give 24 for text; the media loop below adds 2, 6 and 2, which makes the
    // 34.
    for (int s = 0; s < (t == 0 ? 14 : 5); ++s) {
      below.push_back(textTops[t] + "Part" + std::to_string(s) + "/");
      textFolders.push_back(below.back());
    }
    tree.emplace_back(textTops[t], below);
  }
  for (int t = 0; t < 3; ++t) {
    std::vector<std::string> below;
    for (int s = 0; s < (t == 1 ? 6 : 2); ++s) {
      below.push_back(mediaTops[t] + "Set" + std::to_string(s) + "/");
      mediaFolders.push_back(below.back());
    }
    tree.emplace_back(mediaTops[t], below);
  }

  // Files are drawn for folders at random but collected here first, so that each folder's entry
  // can stand directly before its own files.
  std::map<std::string, std::vector<Planned>> files;
  const auto textSizes = sizes(random, 4984, 300, 120'000, 100'000'000);
  for (std::size_t i = 0; i < textSizes.size(); ++i) {
    // The draw decides only the folder. The running number in the name keeps names unique wherever
    // the files land.
    const std::string& folder = textFolders[random.below(textFolders.size())];
    files[folder].push_back(
        {folder + "f" + std::to_string(i) + ".txt", Planned::Text, textSizes[i]});
  }
  const auto mediaSizes = sizes(random, 235, 20'000, 1'200'000, 80'000'000);
  for (std::size_t i = 0; i < mediaSizes.size(); ++i) {
    const std::string& folder = mediaFolders[random.below(mediaFolders.size())];
    files[folder].push_back(
        {folder + "m" + std::to_string(i) + ".bin", Planned::Media, mediaSizes[i]});
  }
  for (const auto& [top, below] : tree) {
    plan.push_back({top, Planned::Folder, 0});
    // A folder comes ahead of its contents, and its top folder ahead of both, so an unpacker meets
    // each parent before anything inside it.
    for (const std::string& folder : below) {
      plan.push_back({folder, Planned::Folder, 0});
      for (const Planned& file : files[folder]) plan.push_back(file);
    }
  }
  plan.push_back({"Audio/Music.pak", Planned::Media, 40'000'000});
  plan.push_back({"Data/World.pak", Planned::Mixed, 25'000'000});
  return plan;
}

void addEntry(zip_t* archive, const Planned& entry, Random& random, TextMaker& text) {
  // Adds the entry's name to libzip's last error for this archive, so it has to be called before
  // another libzip call on the archive replaces that error.
  auto check = [&](bool ok) {
    if (!ok) fail(entry.name + ": " + zip_strerror(archive));
  };
  if (entry.kind == Planned::Folder) {
    const zip_int64_t index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    check(index >= 0);
    // For entries marked as Unix, the upper 16 bits of the external attributes hold the file mode:
    // here a directory with permissions 755, and 644 for regular files below.
    check(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, 0040755u << 16) == 0);
    return;
  }
  // Allocated with malloc because libzip is to release it with free. It cannot be a local buffer:
  // libzip reads the bytes only in zip_close, long after this function has returned, so all
  // contents stay in memory until then.
  char* data = static_cast<char*>(std::malloc(entry.size));
  if (!data) fail("out of memory");
  switch (entry.kind) {
    case Planned::Text:
      text.fill(data, entry.size);
      break;
    case Planned::Media:
      fillRandom(random, data, entry.size);
      break;
    default:
      // Stretches of 32,768 bytes alternate, beginning with text. The 12,000,000 bytes of
      // Quorvalix.exe make 366 full stretches and a last one of 6,912 bytes, which is text again
      // because its index is even.
      for (std::size_t at = 0; at < entry.size; at += 32768) {
        const std::size_t n = std::min<std::size_t>(32768, entry.size - at);
        if ((at / 32768) % 2 == 0)
          text.fill(data + at, n);
        else
          fillRandom(random, data + at, n);
      }
  }
  // The final 1 hands the buffer over to the source, so it must not be freed here.
  zip_source_t* source = zip_source_buffer(archive, data, entry.size, 1);
  check(source != nullptr);
  const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // A successful add takes over the source; after a failed one it is still ours and has to be
  // released before check throws.
  if (index < 0) zip_source_free(source);
  check(index >= 0);
  check(zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 6) == 0);
  check(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, 0100644u << 16) == 0);
}

int generate(const fs::path& folder) {
  fs::create_directories(folder);
  Random random(kSeed);
  // Made before the plan is drawn. Both use the same generator, so swapping the two would produce
  // a different archive from the same seed.
  TextMaker text(random);
  const fs::path archivePath = folder / "game.zip";
  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) fail("cannot create " + archivePath.string());
  std::size_t unpacked = 0;
  const auto plan = planArchive(random);
  for (const Planned& entry : plan) {
    addEntry(archive, entry, random, text);
    unpacked += entry.size;
  }
  // The compressing and writing happen in this call, so this is where a full disk or an unwritable
  // folder shows, and the size of the file can be asked for only afterwards.
  if (zip_close(archive) != 0) fail(std::string("zip_close: ") + zip_strerror(archive));
  std::printf("game.zip: %zu entries, %zu bytes unpacked, %ju bytes deflated\n", plan.size(),
              unpacked, static_cast<std::uintmax_t>(fs::file_size(archivePath)));

  // The download: random bytes, nothing for a transfer encoding to squeeze.
  constexpr std::size_t kDownloadSize = 500'000'000;
  std::ofstream out(folder / "download.bin", std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  // The size is not a multiple of the 1 MiB block: 476 full blocks are followed by one of 877,824
  // bytes. `run` has to be given the same total as --download-size.
  for (std::size_t at = 0; at < kDownloadSize; at += block.size()) {
    const std::size_t n = std::min(block.size(), kDownloadSize - at);
    fillRandom(random, block.data(), n);
    out.write(block.data(), static_cast<std::streamsize>(n));
  }
  out.close();
  // Checked after close, which flushes what is still buffered. An error from any earlier write
  // stays set in the stream, so this one check covers them all.
  if (!out) fail("cannot write download.bin");
  std::printf("download.bin: %zu bytes\n", kDownloadSize);
  return 0;
}

// ---- Timing
// ---------------------------------------------------------------------------------------

struct Command {
  // The first element is the program, looked up in PATH unless it contains a slash; the array is
  // passed on without a shell, so spaces in paths need no quoting.
  std::vector<std::string> argv;
  // Added to the environment the child inherits, replacing variables of the same name. The empty
  // default lets most cases leave it out.
  std::vector<std::pair<std::string, std::string>> env{};
};

struct Timing {
  double wallMs = 0;
  double cpuMs = 0;
  std::string output;  // what the child printed on standard output
};

// Seconds and microseconds to milliseconds: 1 s and 250,000 µs give 1,250.
double ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

Timing timeChild(const Command& command, const fs::path& outputFile) {
  // The parent's pending output is written out before the clock starts and before fork duplicates
  // the buffers.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) fail("fork failed");
  // What the child does up to exec lies inside the measured time, and is the same few steps for
  // every program.
  if (child == 0) {
    for (const auto& [name, value] : command.env) ::setenv(name.c_str(), value.c_str(), 1);
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard output goes to the file, so a tool's output does not mix with the tables; error
    // output still reaches the terminal.
    if (out >= 0) ::dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : command.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    // Reached only when the program could not be started. 127 is the status a shell uses for that,
    // and _exit leaves without running the exit handlers or flushing the buffers copied from the
    // parent.
    std::perror(args[0]);
    ::_exit(127);
  }
  int status = 0;
  // wait4 fills this in for the one child, including the processes it has itself waited for, so
  // the find and cat below a shell are counted as well.
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  Timing timing;
  timing.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
  // User and system time summed over all threads, so a program that works in parallel can show
  // more CPU time than wall time.
  timing.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  std::ifstream in(outputFile);
  // Only the first line is kept. The file is truncated for each child, so a silent program gives
  // an empty text and not the line of the one before.
  std::getline(in, timing.output);
  // A child that was killed or returned an error ends the whole run, since the time of a failed
  // program would look like a fast one.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail(command.argv[0] + " " + (command.argv.size() > 1 ? command.argv[1] : "") + " failed");
  }
  return timing;
}

// Files and bytes below a folder: the same tree must come out of every unpacker and every move.
std::pair<std::size_t, std::uintmax_t> treeSize(const fs::path& folder) {
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      ++files;
      bytes += entry.file_size();
    }
  }
  return {files, bytes};
}

struct Case {
  // Together with `name` this is the key under which results are stored and looked up, so the
  // texts in the targets table must match it exactly.
  std::string group;
  std::string name;
  // Called anew in each round, long after the block that defined it has ended; what it needs is
  // therefore captured by value.
  std::function<Command()> command;
  std::function<void()> before;        // untimed
  std::function<std::string()> after;  // untimed; returns a check's complaint or ""
};

// Takes its argument by value because it sorts it. An even count gives the mean of the two middle
// values: 1, 3, 4 and 10 give 3.5. At least one value is required.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string loadAverage() {
  // The first three fields are the averages over 1, 5 and 15 minutes. They are recorded with each
  // timing so that disturbed rounds can be recognised.
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Called from the untimed step before each case of the unzip, download and move groups. The verify
// cases only read and do without it.
void settle() {
  // Dirty pages of the previous case would otherwise be written back during the next one.
  ::sync();
}

int run(const std::map<std::string, std::string>& options) {
  // An empty fallback marks the option as required. An option that is really optional and empty by
  // default has to be looked up directly, as the digest is below.
  auto option = [&](const std::string& name, const std::string& fallback = "") {
    const auto it = options.find(name);
    if (it != options.end()) return it->second;
    if (fallback.empty()) fail("missing --" + name);
    return fallback;
  };
  // The benchmark starts itself for our own cases, by full path, so it does not depend on PATH or
  // on how it was called.
  const std::string self = fs::canonical("/proc/self/exe").string();
  const fs::path archive = option("archive");
  const std::string url = option("url");
  const std::uintmax_t downloadSize = std::stoull(option("download-size"));
  const fs::path disk = option("disk");
  const fs::path shm = option("shm");
  // Counted rounds; with the warm-up a value of 5 runs each case six times. It has to be at least
  // 1, since the medians need a timing.
  const int runs = std::stoi(option("runs", "5"));
  const std::string only = option("only", "unzip,download,move,verify");
  const fs::path raw = option("raw", (disk / "raw.tsv").string());
  const auto digestOption = options.find("download-digest");
  const std::string digest = digestOption == options.end() ? "" : digestOption->second;
  const fs::path childOut = disk / "child.out";

  std::vector<Case> cases;
  // A plain search in the text of --only, so the separator between the names does not matter.
  auto wanted = [&](const std::string& group) { return only.find(group) != std::string::npos; };

  // Filled by the first unpacking of round 0, which is ours because that round is not rotated; all
  // later ones are compared with it. It lives outside the block below because checkTree keeps a
  // reference to it.
  std::pair<std::size_t, std::uintmax_t> expectedTree{0, 0};
  if (wanted("unzip")) {
    const fs::path out = disk / "unzipped";
    // Every unpacker starts with an empty folder. settle comes last so that the traces of the
    // deletion are written out as well.
    auto fresh = [out] {
      fs::remove_all(out);
      fs::create_directories(out);
      settle();
    };
    // Runs after the clock has stopped, so neither counting nor deleting the files is charged to
    // the program.
    auto checkTree = [out, &expectedTree] {
      const auto tree = treeSize(out);
      std::string complaint;
      if (expectedTree.first == 0)
        expectedTree = tree;
      else if (tree != expectedTree)
        complaint = "unpacked tree differs";
      fs::remove_all(out);
      return complaint;
    };
    cases.push_back({"unzip", "ours",
                     [=] {
                       return Command{{self, "ours-unzip", archive, out}};
                     },
                     fresh, checkTree});
    cases.push_back({"unzip", "bsdtar",
                     [=] {
                       return Command{{"bsdtar", "-xf", archive, "-C", out}};
                     },
                     fresh, checkTree});
    cases.push_back({"unzip", "unzip",
                     [=] {
                       return Command{{"unzip", "-q", archive, "-d", out}};
                     },
                     fresh, checkTree});
  }
  if (wanted("download")) {
    const fs::path out = disk / "downloaded";
    auto fresh = [out] {
      fs::remove_all(out);
      fs::create_directories(out);
      settle();
    };
    // Looks through the folder instead of opening a known name, because our download picks a
    // temporary name while the others write to "file".
    auto checkFile = [out, downloadSize] {
      std::string complaint;
      std::size_t files = 0;
      for (const auto& entry : fs::directory_iterator(out)) {
        ++files;
        if (entry.file_size() != downloadSize) complaint = "downloaded file has the wrong size";
      }
      if (files != 1) complaint = "expected one downloaded file";
      fs::remove_all(out);
      return complaint;
    };
    cases.push_back({"download", "ours",
                     [=] {
                       return Command{{self, "ours-download", url, out}};
                     },
                     fresh, checkFile});
    // A case of its own next to the plain download, so the cost of hashing can be read from the
    // ratio of the two.
    if (!digest.empty()) {
      cases.push_back({"download", "ours+sha256",
                       [=] {
                         return Command{{self, "ours-download", url, out, digest}};
                       },
                       fresh, checkFile});
    }
    cases.push_back({"download", "libcurl loop",
                     [=] {
                       return Command{{self, "curl-loop", url, out / "file"}};
                     },
                     fresh, checkFile});
    // No progress meter, but errors are still shown. curl ends normally on an HTTP error page,
    // which then fails the size check.
    cases.push_back({"download", "curl",
                     [=] {
                       return Command{{"curl", "-sS", "-o", out / "file", url}};
                     },
                     fresh, checkFile});
  }
  if (wanted("verify")) {
    // The installation to check: unpacked once, with its record, and left for every round.
    const fs::path folder = disk / "verify" / "game";
    // Clears what an interrupted run may have left, as the clean-up at the end is skipped when
    // something fails.
    fs::remove_all(disk / "verify");
    fs::create_directories(folder);
    // timeChild is used here only for its check of the exit status; the timing is dropped.
    timeChild({{self, "ours-install", archive, folder}}, childOut);
    const std::string dir = folder.string();
    // These cases only read, so there is nothing to inspect afterwards; damaged files already make
    // our check end with an error.
    auto unchanged = [] { return std::string(); };
    cases.push_back({"verify", "ours",
                     [=] {
                       return Command{{self, "ours-verify", dir}};
                     },
                     [] {}, unchanged});
    // The floor: reading every file once. And the usual tool that checksums every file.
    cases.push_back(
        {"verify", "cat",
         [=] {
           // The folder is passed as an argument and read as $0, so its name needs no quoting
           // inside the script. The plus sign gives many files to each cat, which keeps the number
           // of started programs small.
           return Command{{"sh", "-c", "find \"$0\" -type f -exec cat {} + >/dev/null", dir}};
         },
         [] {}, unchanged});
    cases.push_back({"verify", "read",
                     [=] {
                       return Command{{self, "read-all", dir}};
                     },
                     [] {}, unchanged});
    cases.push_back(
        {"verify", "cksum",
         [=] {
           return Command{{"sh", "-c", "find \"$0\" -type f -exec cksum {} + >/dev/null", dir}};
         },
         [] {}, unchanged});
  }
  if (wanted("move")) {
    // The tree to move: the unpacked archive, made once with bsdtar.
    const fs::path onDisk = disk / "move" / "game";
    // The move is a real copy and delete only if --shm lies on another file system than --disk; on
    // the same one a rename would be enough.
    const fs::path inShm = shm / "game";
    fs::remove_all(disk / "move");
    fs::remove_all(inShm);
    fs::create_directories(onDisk);
    timeChild({{"bsdtar", "-xf", archive, "-C", onDisk}}, childOut);
    // Counted once before the first round; every leg has to bring out this same number of files
    // and bytes.
    const auto moveTree = treeSize(onDisk);
    // Both folders lie below the benchmark's own, so saving the install folder does not touch the
    // configuration of the user who runs it.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"XDG_CONFIG_HOME", (disk / "config").string()}, {"HOME", (disk / "home").string()}};
    fs::create_directories(disk / "home");
    // Makes the check for one direction. The returned function holds its own copies of the two
    // paths and of the expected counts.
    auto checkMoved = [moveTree](fs::path from, fs::path to) {
      return [=] {
        if (fs::exists(from)) return std::string("the source is still there");
        if (treeSize(to) != moveTree) return std::string("the moved tree differs");
        return std::string();
      };
    };
    cases.push_back({"move there", "ours",
                     [=] {
                       return Command{{self, "ours-move", onDisk, inShm}, env};
                     },
                     settle, checkMoved(onDisk, inShm)});
    // Has to follow its "move there" directly: the rounds below join a way back to the unit pushed
    // just before it.
    cases.push_back({"move back", "ours",
                     [=] {
                       return Command{{self, "ours-move", inShm, onDisk}, env};
                     },
                     settle, checkMoved(inShm, onDisk)});
    cases.push_back({"move there", "mv",
                     [=] {
                       return Command{{"mv", onDisk, inShm}};
                     },
                     settle, checkMoved(onDisk, inShm)});
    cases.push_back({"move back", "mv",
                     [=] {
                       return Command{{"mv", inShm, onDisk}};
                     },
                     settle, checkMoved(inShm, onDisk)});
  }

  std::printf("load average at start: %s\n", loadAverage().c_str());
  // Keyed by group and name. The warm-up is missing here but is written to the raw file as round
  // 0.
  std::map<std::pair<std::string, std::string>, std::vector<Timing>> results;
  std::map<std::pair<std::string, std::string>, std::string> events;
  std::ofstream rawOut(raw);
  rawOut << "round\tgroup\tcase\twall_ms\tcpu_ms\tloadavg\n";
  // Round 0 warms caches and is not counted. Within a group the order rotates each round, so that
  // no case always runs first; a move's two legs stay together so the tree ends where it began.
  std::vector<std::string> groups;
  for (const Case& c : cases) {
    // Both legs of a move count as one group, so they are rotated together and not as two separate
    // sets.
    const std::string g = c.group.rfind("move", 0) == 0 ? "move" : c.group;
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
  }
  for (int round = 0; round <= runs; ++round) {
    for (const std::string& group : groups) {
      std::vector<std::vector<const Case*>> units;  // cases that run back to back
      for (const Case& c : cases) {
        if ((c.group.rfind("move", 0) == 0 ? "move" : c.group) != group) continue;
        // Joins the unit added last, which gives {ours there, ours back} and {mv there, mv back}.
        // Without this, rotation could start a way back while the tree is still at its first
        // place.
        if (c.group == "move back")
          units.back().push_back(&c);
        else
          units.push_back({&c});
      }
      // With three unpackers the order is ours, bsdtar, unzip in round 0, then bsdtar, unzip, ours
      // in round 1, and the first order again in round 3.
      std::rotate(units.begin(), units.begin() + round % units.size(), units.end());
      for (const auto& unit : units) {
        for (const Case* c : unit) {
          // The order is fixed: `before` prepares the place, only the child is timed, and `after`
          // checks and clears the result before the next case needs the same folder.
          c->before();
          const Timing t = timeChild(c->command(), childOut);
          const std::string complaint = c->after();
          if (!complaint.empty()) fail(c->group + " / " + c->name + ": " + complaint);
          rawOut << round << '\t' << c->group << '\t' << c->name << '\t' << t.wallMs << '\t'
                 << t.cpuMs << '\t' << loadAverage() << '\n';
          // Overwritten in each round, so the table shows the output of the last one.
          if (!t.output.empty()) events[{c->group, c->name}] = t.output;
          if (round > 0) results[{c->group, c->name}].push_back(t);
          // Progress goes to standard error, so that standard output holds only the summary and
          // can be redirected.
          std::fprintf(stderr, "round %d %-10s %-13s %8.1f ms wall %8.1f ms cpu\n", round,
                       c->group.c_str(), c->name.c_str(), t.wallMs, t.cpuMs);
        }
      }
    }
  }
  std::printf("load average at end:   %s\n\n", loadAverage().c_str());

  std::map<std::pair<std::string, std::string>, double> med, best;
  std::printf("%-10s %-13s %10s %10s %10s %10s  %s\n", "case", "program", "median ms", "min ms",
              "max ms", "cpu ms", "events");
  for (const Case& c : cases) {
    const auto& ts = results[{c.group, c.name}];
    std::vector<double> wall, cpu;
    for (const Timing& t : ts) {
      wall.push_back(t.wallMs);
      cpu.push_back(t.cpuMs);
    }
    // The verdicts below are computed from these two maps, which hold entries only for cases that
    // really ran.
    med[{c.group, c.name}] = median(wall);
    best[{c.group, c.name}] = *std::min_element(wall.begin(), wall.end());
    std::printf("%-10s %-13s %10.0f %10.0f %10.0f %10.0f  %s\n", c.group.c_str(), c.name.c_str(),
                median(wall), *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()), median(cpu),
                events[{c.group, c.name}].c_str());
  }

  struct Target {
    std::string group, peer;
    // The highest accepted ratio of subject to peer. With 0.8, a median of 300 ms against 500 ms
    // gives 0.60 and is met, while 450 ms gives 0.90 and is missed.
    double limit;
    std::string subject = "ours";
  };
  const std::vector<Target> targets = {{"unzip", "bsdtar", 0.8},
                                       {"unzip", "unzip", 0.35},
                                       {"download", "libcurl loop", 1.1},
                                       {"download", "curl", 0.6},
                                       {"download", "ours", 1.1, "ours+sha256"},
                                       {"move there", "mv", 1.0},
                                       {"move back", "mv", 1.0},
                                       {"verify", "cat", 1.3}};
  // The verdict is on the medians; the ratio of the fastest runs shows what load took away.
  std::printf("\n%-10s %-22s %7s %7s %7s  %s\n", "case", "ratio", "median", "fastest", "target",
              "verdict");
  for (const Target& t : targets) {
    // Skips groups left out by --only and the hashed download when no digest was given. count is
    // used because indexing a missing key would insert a zero and give a senseless ratio.
    if (!med.count({t.group, t.subject}) || !med.count({t.group, t.peer})) continue;
    const double ratio = med[{t.group, t.subject}] / med[{t.group, t.peer}];
    std::printf("%-10s %-22s %7.2f %7.2f %7.2f  %s\n", t.group.c_str(),
                (t.subject + " / " + t.peer).c_str(), ratio,
                best[{t.group, t.subject}] / best[{t.group, t.peer}], t.limit,
                ratio <= t.limit ? "met" : "MISSED");
  }
  // Judges the round trip by the sums of the medians, so one leg can make up for the other: 300
  // and 500 ms against 400 and 400 ms give 1.00, although the way back alone is at 1.25.
  if (med.count({"move there", "ours"}) && med.count({"move there", "mv"})) {
    const double ratio = (med[{"move there", "ours"}] + med[{"move back", "ours"}]) /
                         (med[{"move there", "mv"}] + med[{"move back", "mv"}]);
    const double fastest = (best[{"move there", "ours"}] + best[{"move back", "ours"}]) /
                           (best[{"move there", "mv"}] + best[{"move back", "mv"}]);
    std::printf("%-10s %-22s %7.2f %7.2f %7.2f  %s\n", "move both", "ours / mv", ratio, fastest,
                1.0, ratio <= 1.0 ? "met" : "MISSED");
  }
  // These two have no target, so they are not in the table above and their ratios come without a
  // verdict.
  for (const std::string peer : {"read", "cksum"}) {
    if (!med.count({"verify", "ours"}) || !med.count({"verify", peer})) continue;
    std::printf("%-10s %-22s %7.2f %7.2f %7s  %s\n", "verify", ("ours / " + peer).c_str(),
                med[{"verify", "ours"}] / med[{"verify", peer}],
                best[{"verify", "ours"}] / best[{"verify", peer}], "-", "(for comparison)");
  }
  // Removes the trees that the verify and move groups keep between rounds; paths that were never
  // made are no error. The raw timings stay. A missed target shows only in the table and does not
  // change the returned status.
  fs::remove_all(disk / "verify");
  fs::remove_all(disk / "move");
  fs::remove_all(shm / "game");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    // `n` does not include the command itself. need throws on a wrong count, so in the lines below
    // the part after the comma runs only with all its arguments present.
    auto need = [&](std::size_t n) {
      if (args.size() != n + 1) fail(command + ": expected " + std::to_string(n) + " arguments");
    };
    if (command == "gen") return need(1), generate(args[1]);
    if (command == "ours-unzip") return need(2), oursUnzip(args[1], args[2]);
    // The form with a digest is tried first; any other count falls through to the next line, which
    // insists on exactly two arguments.
    if (command == "ours-download" && args.size() == 4) {
      return oursDownload(args[1], args[2], args[3]);
    }
    if (command == "ours-download") return need(2), oursDownload(args[1], args[2], "");
    if (command == "ours-install") return need(2), oursInstall(args[1], args[2]);
    if (command == "read-all") return need(1), readAll(args[1]);
    if (command == "ours-verify") return need(1), oursVerify(args[1]);
    if (command == "ours-move") return need(2), oursMove(args[1], args[2]);
    if (command == "curl-loop") return need(2), curlLoop(args[1], args[2]);
    if (command == "run") {
      std::map<std::string, std::string> options;
      // Options are read as pairs of name and value and stored without the two dashes; a name
      // given twice keeps its last value.
      for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        if (args[i].rfind("--", 0) != 0) fail("unexpected " + args[i]);
        options[args[i].substr(2)] = args[i + 1];
      }
      return run(options);
    }
    // Reached with no command or an unknown one; status 2 sets this apart from a failure during
    // the work, which returns 1.
    std::fprintf(stderr, "usage: see the head of bench/install/install_bench.cpp\n");
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "install_bench: %s\n", error.what());
    return 1;
  }
}
