#pragma once
#include <string>
#include <vector>

namespace quorvalix::platform::windows {

// One argument quoted the way the C runtime's parser (CommandLineToArgvW) reads it back whole:
// unquoted when it has no space, tab, newline or quote; otherwise in quotes, with backslashes
// doubled only where they precede a quote.
std::wstring quoteArgument(const std::wstring& argument);

// The program followed by its arguments, each quoted as above, separated by single spaces.
std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace quorvalix::platform::windows
