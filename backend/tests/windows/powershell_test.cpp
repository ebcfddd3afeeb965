// The PowerShell queries with a stand-in powershell.exe first on PATH: wine's own is a stub that
// prints nothing, so the real queries cannot run here, but how they are started and how their
// output is read can.
#include <gtest/gtest.h>

#include <array>

#include "game/processes.hpp"
#include "platform/game_processes.hpp"
#include "platform/graphics_adapters.hpp"
#include "platform/windows/powershell_scripts.hpp"
#include "platform/windows/win32.hpp"
#include "tests/error_of.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"
#include "tests/windows/child_report.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

// Constructing this puts a copy of the report_child program, named powershell.exe, on PATH, so the
// code under test starts it in place of the real one. A test sets the child's output and exit
// status through environment variables, calls the platform function, then reads from the report
// file which arguments arrived. The variables must be set before the call, because the child
// inherits them when it starts.
struct StandInPowerShell {
  TempFolder temp;
  // This and the two members below are initialised from temp, so temp must stay declared first; it
  // is then also destroyed last.
  fs::path report = temp.path() / "report";
  // The first entry holds no powershell.exe and the second is in quotes, so the search has to move
  // on and cope with the quotes.
  ScopedVariable path{"PATH", "C:\\nowhere;\"" + windows::utf8(temp.path() / "bin") + "\""};
  ScopedVariable reportVariable{"QUORVALIX_CHILD_REPORT", windows::utf8(report)};

  StandInPowerShell() {
    fs::create_directories(temp.path() / "bin");
    fs::copy_file(fs::absolute(QUORVALIX_REPORT_CHILD), temp.path() / "bin" / "powershell.exe");
  }
};

TEST(PowerShellQuery, TheScriptArrivesWholeAndTheOutputLinesAreRead) {
  StandInPowerShell powershell;
  // Blank lines must vanish and padding must go: "  Intel(R) UHD Graphics 620 " is expected
  // without its outer spaces.
  ScopedVariable out("QUORVALIX_CHILD_STDOUT",
                     "\r\nNVIDIA GeForce RTX 3060\r\n  Intel(R) UHD Graphics 620 \r\n\r\n");
  EXPECT_EQ(graphicsAdapterNames(),
            (std::vector<std::string>{"NVIDIA GeForce RTX 3060", "Intel(R) UHD Graphics 620"}));
  const auto report = awaitChildReport(powershell.report);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->arguments, (std::vector<std::string>{"-NoProfile", "-Command",
                                                         std::string(windows::kAdapterQuery)}));
  EXPECT_EQ(report->console, "no console window");
}

TEST(PowerShellQuery, AnyProcessIdCountsAsAGameRunningAndAFailedQueryAsNone) {
  StandInPowerShell powershell;
  // The space, brackets, accent and apostrophe test delivery to the child. The expected script
  // comes from gameProcessFilter too, so its escaping is not checked here.
  const fs::path folder = fs::path(u8"C:\\Games\\Quorvalix [Démo]'s");
  struct Case {
    std::optional<std::string> output, status;
    bool running;
  };
  const Case cases[] = {
      {"4242\r\n", std::nullopt, true},
      {" \r\n", std::nullopt, false},
      {std::nullopt, std::nullopt, false},
      {"4242\r\n", "1", false},  // a query that fails says nothing
  };
  for (const Case& c : cases) {
    ScopedVariable out("QUORVALIX_CHILD_STDOUT", c.output);
    ScopedVariable status("QUORVALIX_CHILD_EXIT", c.status);
    // awaitChildReport returns as soon as the file exists, so a report left by the previous row
    // would be taken for this one's.
    fs::remove(powershell.report);
    EXPECT_EQ(anyProcessRunning(gameProcessNames, folder), c.running)
        << c.output.value_or("(nothing)") << " " << c.status.value_or("0");
    const auto report = awaitChildReport(powershell.report);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->arguments.size(), 3u);
    EXPECT_EQ(report->arguments[2],
              windows::gameProcessFilter(gameProcessNames, windows::utf8(folder)) +
                  " | Select-Object -ExpandProperty ProcessId");
  }
  EXPECT_FALSE(anyProcessRunning(gameProcessNames, fs::path()));  // no folder: no query
}

TEST(PowerShellQuery, StoppingFailsWithTheExitStatusAndWithoutPowerShell) {
  StandInPowerShell powershell;
  ScopedVariable status("QUORVALIX_CHILD_EXIT", "3");
  EXPECT_EQ(errorOf([] { killProcesses(gameProcessNames, "C:\\Games\\Quorvalix"); }),
            "powershell exited with status 3");

  ScopedVariable noPowerShell("PATH", "C:\\nowhere");
  EXPECT_EQ(errorOf([] { killProcesses(gameProcessNames, "C:\\Games\\Quorvalix"); }),
            "start powershell: " + windows::systemMessage(ERROR_FILE_NOT_FOUND));
  // The same failure that makes killProcesses report an error reads here as no game running.
  EXPECT_FALSE(anyProcessRunning(gameProcessNames, "C:\\Games\\Quorvalix"));
}

}  // namespace
}  // namespace quorvalix::platform
