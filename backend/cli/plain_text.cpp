/*
 * Turns Markdown into plain text line by line and, separately, makes arbitrary bytes fit to write
 * to a terminal. The Markdown side decides what kind of line it has, takes off the block marks and
 * passes the rest through one chain of regex replacements; whether a code fence is open is the
 * only parsing state kept between lines. The terminal side decodes strict UTF-8 one character at a
 * time and writes malformed bytes and control characters as escapes. Neither side calls the other.
 */
#include "cli/plain_text.hpp"

#include <cstdio>
#include <regex>
#include <sstream>

namespace quorvalix::cli {

namespace {

// The order of the replacements matters. Images go before links, because the link pattern also
// matches the tail of ![logo](a.png) and would leave the exclamation mark behind; double marks go
// before single ones, so that **bold** is taken as one pair.
std::string inlineText(std::string line) {
  static const std::regex image(R"(!\[([^\]]*)\]\([^)]*\))");
  static const std::regex link(R"(\[([^\]]+)\]\(([^)\s]+)[^)]*\))");
  static const std::regex autolink(R"(<((https?|mailto):[^>\s]+)>)");
  static const std::regex strong(R"((\*\*|__)(\S(.*?\S)?)\1)");
  // An opening mark needs a non-word character or the line's start before it, so my_file_name
  // stays whole. The closing side is a lookahead, which leaves the space in *a* *b* free to begin
  // the second match.
  static const std::regex emphasis(R"((^|[^\w*])[*_](\S(.*?\S)?)[*_](?=$|[^\w*]))");
  static const std::regex strike(R"(~~(\S(.*?\S)?)~~)");
  static const std::regex code("`+([^`]*)`+");
  line = std::regex_replace(line, image, "$1");
  line = std::regex_replace(line, link, "$1 ($2)");
  line = std::regex_replace(line, autolink, "$1");
  line = std::regex_replace(line, code, "$1");
  line = std::regex_replace(line, strong, "$2");
  line = std::regex_replace(line, emphasis, "$1$2");
  line = std::regex_replace(line, strike, "$1");
  return line;
}

std::string_view trimmedLeft(std::string_view line) {
  const auto start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}

// The dash tells the rule under a table's header, |---|:-:|, from a row of empty cells, | | |.
bool isTableRule(std::string_view line) {
  return line.find_first_not_of("|:- \t") == std::string_view::npos &&
         line.find('-') != std::string_view::npos;
}

// "| a | b |" loses its outer bars, is split at the inner one and returns "a  b". Empty cells at
// the end go with the closing bar.
std::string tableRow(std::string_view line) {
  std::string row;
  std::string_view rest = trimmedLeft(line);
  if (rest.starts_with('|')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == '|' || rest.back() == ' ')) rest.remove_suffix(1);
  std::size_t from = 0;
  for (;;) {
    const auto bar = rest.find('|', from);
    std::string cell(rest.substr(from, bar == std::string_view::npos ? bar : bar - from));
    const auto first = cell.find_first_not_of(' ');
    const auto last = cell.find_last_not_of(' ');
    cell = first == std::string::npos ? "" : cell.substr(first, last - first + 1);
    if (!row.empty()) row += "  ";
    row += inlineText(cell);
    if (bar == std::string_view::npos) return row;
    from = bar + 1;
  }
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at the start of `text` (no overlong forms, no
// surrogates, nothing past U+10FFFF) and its code point; 0 when it is not one.
std::size_t utf8Character(std::string_view text, char32_t& codePoint) {
  // Reads the first byte unchecked, so `text` must not be empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and leads above F4 only values past U+10FFFF, so
  // none of them gets a length.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isContinuation(byte)) return 0;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // `least` catches the overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
  // below 0x800.
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

std::string escaped(const char* form, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, form, value);
  return text;
}

// 196431 as "196,431".
std::string groupedDigits(std::size_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so an insertion does not shift the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. The index is signed because it ends at zero or below.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

}  // namespace

std::string terminalText(std::string_view text, std::size_t limit) {
  std::size_t shown = text.size();
  if (shown > limit) {
    // Back to the start of a character that the limit cuts through, if it is one.
    std::size_t start = limit;
    while (start > 0 && limit - start < 3 && isContinuation(text[start])) --start;
    char32_t codePoint = 0;
    const std::size_t length = utf8Character(text.substr(start), codePoint);
    // With a limit of 5 and a two-byte character at bytes 4 and 5, `start` is 4 and the cut moves
    // back to 4. Where no valid character spans the limit, the cut stays at the limit.
    shown = length > 0 && start + length > limit ? start : limit;
  }
  std::string out;
  out.reserve(shown);
  for (std::size_t at = 0; at < shown;) {
    char32_t codePoint = 0;
    const std::size_t length = utf8Character(text.substr(at, shown - at), codePoint);
    if (length == 0) {
      out += escaped("\\x%02x", static_cast<unsigned char>(text[at]));
      // Only one byte is skipped, so a valid character right after a bad byte is still recognised.
      ++at;
      continue;
    }
    if ((codePoint < 0x20 && codePoint != '\n' && codePoint != '\t') || codePoint == 0x7F) {
      out += escaped("\\x%02x", static_cast<unsigned>(codePoint));
    } else if (codePoint >= 0x80 && codePoint <= 0x9F) {
      out += escaped("\\u%04x", static_cast<unsigned>(codePoint));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  if (shown < text.size()) {
    // Counts input bytes from the actual cut, which can lie up to three bytes before the limit.
    const std::size_t left = text.size() - shown;
    out += "… (" + groupedDigits(left) + (left == 1 ? " more byte" : " more bytes") + " not shown)";
  }
  return out;
}

std::string plainTextOfMarkdown(std::string_view markdown) {
  static const std::regex heading(R"(^\s{0,3}#{1,6}\s+(.*?)(\s+#+)?\s*$)");
  static const std::regex bullet(R"(^(\s*)[-*+]\s+(.*)$)");
  // Tested before `bullet`, which would take "- - -" for a list item holding "- -".
  static const std::regex rule(R"(^\s{0,3}([-*_])(\s*\1){2,}\s*$)");
  std::istringstream in{std::string(markdown)};
  std::string out;
  std::string line;
  bool inFence = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view content = trimmedLeft(line);
    if (content.starts_with("```") || content.starts_with("~~~")) {
      inFence = !inFence;
      continue;
    }
    std::smatch match;
    if (inFence) {
      // Code keeps its marks and its own indentation, since nothing inside a fence is interpreted.
      out += "    " + line;
    } else if (std::regex_match(line, match, heading)) {
      out += inlineText(match[1].str());
    } else if (std::regex_match(line, rule)) {
      continue;  // a rule between sections: the blank lines around it are enough
    } else if (std::regex_match(line, match, bullet)) {
      out += match[1].str() + "- " + inlineText(match[2].str());
    } else if (content.starts_with('>')) {
      out += "  " + inlineText(std::string(trimmedLeft(content.substr(1))));
    } else if (content.starts_with('|')) {
      if (isTableRule(content)) continue;
      out += tableRow(content);
    } else {
      out += inlineText(line);
    }
    // The last line gets a line end even if the input had none. Lines dropped by `continue` do not
    // get here, so they leave no blank line.
    out += '\n';
  }
  return out;
}

}  // namespace quorvalix::cli
