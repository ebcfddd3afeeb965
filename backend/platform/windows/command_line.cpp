#include "platform/windows/command_line.hpp"

namespace quorvalix::platform::windows {

std::wstring quoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Trailing backslashes are doubled so the closing quote stays a quote.
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = quoteArgument(program);
  for (const auto& argument : arguments) {
    line.push_back(L' ');
    line += quoteArgument(argument);
  }
  return line;
}

}  // namespace quorvalix::platform::windows
