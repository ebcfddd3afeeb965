#pragma once
// The game's options file, .gameopts in the install folder: one "--key=value" line per option,
// read by the game when it starts. Keys and values are free texts, unknown ones kept.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace quorvalix {

// The options file's name in the install folder.
inline constexpr std::string_view kGameOptionsFile = ".gameopts";

// Key to value; std::string orders keys by their bytes, the order the file is written in.
using GameOpts = std::map<std::string, std::string>;

struct GameOptDefault {
  std::string_view key;
  std::string_view value;
};

// The options every installation has; their meaning is the game's.
inline constexpr std::array<GameOptDefault, 4> defaultGameOpts{{
    {"lang", "fr"},
    {"master_volume", "50"},
    {"auto_save", "false"},
    {"scale", "2"},
}};

// The options in `folder`'s file; a missing file reads as none. Lines that are not options are
// skipped. Throws on any other read error and on a line longer than 64 KiB. Thread-safe.
GameOpts readGameOpts(const std::filesystem::path& folder);

// The options in the text of an options file, as readGameOpts reads them: a line's Unicode white
// space at either end is dropped, lines not of the form "--key=value" are skipped, a later line
// wins. Throws std::length_error on a line longer than 64 KiB. Thread-safe.
GameOpts parseGameOpts(std::string_view text);

// The text writeGameOpts writes: "--key=value" and LF per option, in key order. Thread-safe.
std::string formatGameOpts(const GameOpts& opts);

// Gives `folder`'s file exactly `opts`, sorted, one line each, mode 0644. The file is replaced
// whole (written beside and renamed over), never left half written. Throws on failure.
// Thread-safe, but overlapping read-change-writes must hold the options lock (below).
void writeGameOpts(const std::filesystem::path& folder, const GameOpts& opts);

// Adds the default of each missing default option; writes only when one was missing. Throws on a
// read or write error. Thread-safe.
void ensureGameOptsDefaults(const std::filesystem::path& folder);

// Throws std::invalid_argument when "--key=value" would not read back as that one option: a key
// holding "=", a key or value holding CR or LF, or a line longer than the reader takes.
// Thread-safe.
void checkGameOpt(std::string_view key, std::string_view value);

// The bound operations, on the resolved install folder. Each throws on a failure to resolve the
// folder, read or write. Thread-safe: overlapping changes are applied one after the other.
GameOpts getGameOpts();
// Refuses what checkGameOpt refuses, leaving the file untouched.
void setGameOpt(const std::string& key, const std::string& value);
GameOpts resetGameOptsDefaults();

}  // namespace quorvalix
