#include "cli/plain_text.hpp"

#include <regex>
#include <sstream>


namespace quorvalix::cli {

namespace {

std::string inlineText(std::string line) {
  static const std::regex image(R"(!\[([^\]]*)\]\([^)]*\))");
  static const std::regex link(R"(\[([^\]]+)\]\(([^)\s]+)[^)]*\))");
  static const std::regex autolink(R"(<((https?|mailto):[^>\s]+)>)");
  static const std::regex strong(R"((\*\*|__)(\S(.*?\S)?)\1)");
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

bool isTableRule(std::string_view line) {
  return line.find_first_not_of("|:- \t") == std::string_view::npos &&
         line.find('-') != std::string_view::npos;
}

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

}  // namespace

std::string plainTextOfMarkdown(std::string_view markdown) {
  static const std::regex heading(R"(^\s{0,3}#{1,6}\s+(.*?)(\s+#+)?\s*$)");
  static const std::regex bullet(R"(^(\s*)[-*+]\s+(.*)$)");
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
    out += '\n';
  }
  return out;
}

}  // namespace quorvalix::cli
