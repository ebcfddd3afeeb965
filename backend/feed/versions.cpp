/*
 * Reads version texts into lists of numbers and orders them. compareVersions parses both sides
 * with parseVersionParts, which drops the whole text when one piece fails, so "1.2-beta" gives no
 * numbers and compares like "0".
 */
#include "feed/versions.hpp"

#include <algorithm>
#include <charconv>

#include "core/text.hpp"

namespace quorvalix {

std::string trimVersion(std::string_view version) {
  // White space goes first, so that the "v" of " v1.2" is at the front to be found.
  version = trimSpace(version);
  if (version.starts_with('v')) version.remove_prefix(1);
  return std::string(version);
}

namespace {

// An optional sign, then one or more digits, within the signed 64-bit range.
bool parsePiece(std::string_view piece, std::int64_t& number) {
  const bool signed_ = piece.starts_with('+') || piece.starts_with('-');
  const std::string_view digits = piece.substr(signed_ ? 1 : 0);
  // Checked after one sign is set aside, so "+-5" and a lone "-" are refused.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (piece.starts_with('+')) piece.remove_prefix(1);  // from_chars takes "-" but not "+"
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
  // With only digits left, the error still to catch is a number beyond 64 bits.
  return error == std::errc{} && end == piece.data() + piece.size();
}

}  // namespace

std::vector<std::int64_t> parseVersionParts(std::string_view version) {
  const std::string trimmed = trimVersion(version);
  if (trimmed.empty()) return {};
  std::vector<std::int64_t> parts;
  std::string_view rest = trimmed;
  for (;;) {
    const auto dot = rest.find('.');
    std::int64_t number = 0;
    // Without a dot, substr takes all that is left. "1." and "1..2" leave an empty piece, which
    // fails.
    if (!parsePiece(rest.substr(0, dot), number)) return {};
    parts.push_back(number);
    if (dot == std::string_view::npos) return parts;
    rest.remove_prefix(dot + 1);
  }
}

int compareVersions(std::string_view a, std::string_view b) {
  const auto left = parseVersionParts(a);
  const auto right = parseVersionParts(b);
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    // Padding with 0 makes "1.2" equal to "1.2.0" and older than "1.2.1".
    const std::int64_t x = i < left.size() ? left[i] : 0;
    const std::int64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

}  // namespace quorvalix
