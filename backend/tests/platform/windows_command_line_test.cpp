// The Windows command-line quoting is plain text work, so it is checked here too.
#include "platform/windows/command_line.hpp"

#include <gtest/gtest.h>

namespace quorvalix::platform::windows {
namespace {

TEST(WindowsCommandLine, QuotesSoTheRuntimeParserReadsEachArgumentBack) {
  struct Case {
    std::wstring argument, quoted;
  };
  const Case cases[] = {
      {L"plain", L"plain"},
      {L"C:\\Games\\launcher.exe", L"C:\\Games\\launcher.exe"},  // lone backslashes stay
      {L"", L"\"\""},
      {L"C:\\Program Files\\Quorvalix\\Launcher.exe",
       L"\"C:\\Program Files\\Quorvalix\\Launcher.exe\""},
      {L"C:\\My Games\\", L"\"C:\\My Games\\\\\""},  // a trailing backslash must not eat the quote
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},  // backslash before a quote is doubled, the quote escaped
      {L"tab\there", L"\"tab\there\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quoteArgument(c.argument), c.quoted);
  }
  EXPECT_EQ(
      commandLine(L"C:\\Temp\\quorvalix-launcher-update-1.exe",
                  {L"--quorvalix-update-apply", L"C:\\Program Files\\Q\\Quorvalix Launcher.exe"}),
      L"C:\\Temp\\quorvalix-launcher-update-1.exe --quorvalix-update-apply "
      L"\"C:\\Program Files\\Q\\Quorvalix Launcher.exe\"");
}

}  // namespace
}  // namespace quorvalix::platform::windows
