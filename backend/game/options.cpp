#include "game/options.hpp"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "config/config.hpp"
#include "platform/replace_file.hpp"
#include "core/text.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

namespace {

// The longest line the game's own reader takes, its line end included.
constexpr std::size_t kMaxLine = 64 * 1024;

// One read-change-write of an options file at a time: the settings page sends a change per slider
// step without waiting for the last, and overlapping writers would lose each other's options.
std::mutex optionsLock;

}  // namespace

GameOpts readGameOpts(const fs::path& folder) {
  const fs::path file = folder / kGameOptionsFile;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int code = errno;
    if (code == ENOENT) return {};  // the file, or a folder on its path, is missing
    throw std::system_error(code, std::generic_category(), "open " + utf8FromPath(file));
  }
  std::string text;
  char chunk[16 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    throw std::system_error(errno, std::generic_category(), "read " + utf8FromPath(file));
  }
  try {
    return parseGameOpts(text);
  } catch (const std::length_error& e) {
    throw std::runtime_error("read " + utf8FromPath(file) + ": " + e.what());
  }
}

GameOpts parseGameOpts(std::string_view text) {
  GameOpts opts;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start + 1 > kMaxLine) throw std::length_error("line longer than 65536 bytes");
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    line = trimUnicodeSpace(line);
    if (!line.starts_with("--")) continue;
    line.remove_prefix(2);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    opts[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
  }
  return opts;
}

std::string formatGameOpts(const GameOpts& opts) {
  std::string text;
  for (const auto& [key, value] : opts) text += "--" + key + "=" + value + "\n";
  return text;
}

void writeGameOpts(const fs::path& folder, const GameOpts& opts) {
  const std::string text = formatGameOpts(opts);
  platform::replaceFileWithText(folder / kGameOptionsFile, fs::perms(0644), text);
}

void ensureGameOptsDefaults(const fs::path& folder) {
  std::lock_guard lock(optionsLock);
  GameOpts opts = readGameOpts(folder);
  bool added = false;
  for (const auto& [key, value] : defaultGameOpts) {
    added |= opts.try_emplace(std::string(key), value).second;
  }
  if (added) writeGameOpts(folder, opts);
}

GameOpts getGameOpts() {
  const fs::path folder = pathFromUtf8(resolveInstallDir());
  ensureGameOptsDefaults(folder);
  return readGameOpts(folder);
}

void checkGameOpt(std::string_view key, std::string_view value) {
  if (key.find('=') != std::string_view::npos) {
    throw std::invalid_argument("option key holds \"=\"");
  }
  if (key.find_first_of("\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos) {
    throw std::invalid_argument("option holds a line break");
  }
  // "--", "=" and the line end around them.
  if (key.size() + value.size() + 4 > kMaxLine) {
    throw std::invalid_argument("option line longer than 65536 bytes");
  }
}

void setGameOpt(const std::string& key, const std::string& value) {
  // Checked before the file is touched: a line the reader refuses would make every later read fail.
  checkGameOpt(key, value);
  const fs::path folder = pathFromUtf8(resolveInstallDir());
  std::lock_guard lock(optionsLock);
  GameOpts opts = readGameOpts(folder);
  opts[key] = value;
  writeGameOpts(folder, opts);
}

GameOpts resetGameOptsDefaults() {
  const fs::path folder = pathFromUtf8(resolveInstallDir());
  std::lock_guard lock(optionsLock);
  GameOpts opts = readGameOpts(folder);
  for (const auto& [key, value] : defaultGameOpts) opts[std::string(key)] = value;
  writeGameOpts(folder, opts);
  return opts;
}

}  // namespace quorvalix
