// The PowerShell texts of the Windows side are plain text work, so they are checked here too.
#include <gtest/gtest.h>

#include "game/processes.hpp"
#include "platform/windows/powershell_scripts.hpp"

namespace quorvalix::platform::windows {
namespace {

TEST(WindowsGameProcessFilter, QuotesTheNamesAndMakesTheFolderAPatternOfItselfAndBelow) {
  EXPECT_EQ(gameProcessFilter(gameProcessNames, "C:\\Users\\O'Brien\\QuorvalixLauncher\\Game"),
            "Get-CimInstance Win32_Process | Where-Object { "
            "@('Quorvalix.exe','ruby.exe','rubyw.exe') -contains $_.Name -and "
            "$_.ExecutablePath -like 'C:\\Users\\O''Brien\\QuorvalixLauncher\\Game\\*' }");

  const std::string_view odd[] = {"it's.exe"};
  EXPECT_EQ(gameProcessFilter(odd, "D:\\Games\\"),
            "Get-CimInstance Win32_Process | Where-Object { @('it''s.exe') -contains $_.Name "
            "-and $_.ExecutablePath -like 'D:\\Games\\*' }");
}

TEST(WindowsGameProcessFilter, TheFolderPatternMatchesOnlyThatFolderLiterally) {
  const std::string_view names[] = {"Quorvalix.exe"};
  auto pattern = [&](std::string_view folder) {
    const std::string filter = gameProcessFilter(names, folder);
    const std::size_t start = filter.find("-like '") + 7;
    return filter.substr(start, filter.rfind("' }") - start);
  };
  const std::pair<std::string_view, std::string> cases[] = {
      {"C:\\Game", "C:\\Game\\*"},                      // so Game2 beside it does not match
      {"C:\\Game\\", "C:\\Game\\*"},                    // no doubled separator
      {"C:/Games/Game", "C:\\Games\\Game\\*"},          // executable paths use backslashes
      {"C:\\[Old] Game?*", "C:\\`[Old`] Game`?`*\\*"},  // wildcards stand for themselves
      {"C:\\a`b", "C:\\a``b\\*"},                       // and so does the escape character
      // Every quote character PowerShell ends a single-quoted text at is doubled.
      {"C:\\O\xE2\x80\x99"
       "Brien",
       "C:\\O\xE2\x80\x99\xE2\x80\x99"
       "Brien\\*"},
      {"C:\\\xE2\x80\x98x\xE2\x80\x9A", "C:\\\xE2\x80\x98\xE2\x80\x98x\xE2\x80\x9A\xE2\x80\x9A\\*"},
  };
  for (const auto& [folder, expected] : cases) EXPECT_EQ(pattern(folder), expected) << folder;
}

TEST(WindowsAdapterQuery, IsTheVideoControllerQueryOfPciAdapters) {
  EXPECT_EQ(kAdapterQuery,
            "Get-CimInstance Win32_VideoController | Where-Object { $_.PNPDeviceID -like 'PCI\\*' }"
            " | Select-Object -ExpandProperty Name");
}

}  // namespace
}  // namespace quorvalix::platform::windows
