#include "platform/windows/powershell_scripts.hpp"

#include "core/text.hpp"

namespace quorvalix::platform::windows {

namespace {

// PowerShell ends a single-quoted text at any of these, not only at the ASCII apostrophe; each is
// written twice to stand for itself.
constexpr std::string_view kSingleQuotes[] = {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A",
                                              "\xE2\x80\x9B"};

std::string singleQuotedContent(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    for (const std::string_view quote : kSingleQuotes) {
      if (text.substr(i).starts_with(quote)) {
        out += quote;  // the doubling
        length = quote.size();
        break;
      }
    }
    out += text.substr(i, length);
    i += length;
  }
  return out;
}

// The folder as a -like pattern of "this folder or below": wildcard characters (and the escape
// character itself) escaped, so a folder holding "[" still matches, and ended with a separator,
// so a sibling Game2 does not match Game. Executable paths use backslashes.
std::string folderPattern(std::string_view folder) {
  std::string pattern;
  for (const char c : folder) {
    if (c == '[' || c == ']' || c == '?' || c == '*' || c == '`') pattern += '`';
    pattern += c == '/' ? '\\' : c;
  }
  if (!pattern.ends_with('\\')) pattern += '\\';
  return pattern + "*";
}

}  // namespace

std::string gameProcessFilter(std::span<const std::string_view> names, std::string_view folder) {
  std::string list;
  for (const std::string_view name : names) {
    if (!list.empty()) list += ',';
    list += "'" + singleQuotedContent(name) + "'";
  }
  return "Get-CimInstance Win32_Process | Where-Object { @(" + list +
         ") -contains $_.Name -and $_.ExecutablePath -like '" +
         singleQuotedContent(folderPattern(folder)) + "' }";
}

std::vector<std::string> outputLines(std::string_view output) {
  std::vector<std::string> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    const std::string_view line = trimUnicodeSpace(output.substr(0, end));
    if (!line.empty()) lines.emplace_back(line);
    output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
  }
  return lines;
}

}  // namespace quorvalix::platform::windows
