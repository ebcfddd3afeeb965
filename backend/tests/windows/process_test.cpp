#include "platform/process.hpp"

#include <gtest/gtest.h>

#include "platform/windows/win32.hpp"
#include "tests/error_of.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"
#include "tests/windows/child_report.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

// The child copied to a folder whose name needs quoting and is not ASCII.
struct ChildInPlace {
  TempFolder temp;
  fs::path program = temp.path() / fs::path(u8"Démo Ζ folder") / "report child.exe";
  fs::path report = temp.path() / "report";

  ChildInPlace() {
    fs::create_directories(program.parent_path());
    fs::copy_file(fs::absolute(QUORVALIX_REPORT_CHILD), program);
  }
};

TEST(StartProcess, ArgumentsArriveWholeAndTheFolderAndEnvironmentAreTheOnesGiven) {
  ChildInPlace child;
  const fs::path folder = child.temp.path() / fs::path(u8"work ïn here");
  fs::create_directories(folder);
  const std::vector<std::string> arguments = {
      "plain",
      "two words",
      "",
      R"(say "hi")",
      R"(ends with\)",
      R"(C:\Program Files\Quorvalix\)",
      R"(a\\b)",
      R"(\")",
      R"(\\server\share\ and "more"\\)",
      "tab\there",
      "na\xC3\xAFve \xE6\xB8\xB8\xE6\x88\x8F \xCE\x96",
      "--quorvalix-update-apply",
  };
  // A variable of the caller's is replaced whatever the case of its name.
  ScopedVariable probe("QUORVALIX_PROBE", "the caller's");
  startProcess({.executable = child.program,
                .arguments = arguments,
                .workingFolder = folder,
                .environment = {{"QUORVALIX_CHILD_REPORT", windows::utf8(child.report)},
                                {"Quorvalix_Probe", "given \xC3\xA9"}}});
  const auto report = awaitChildReport(child.report);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->arguments, arguments);
  EXPECT_EQ(report->workingFolder, windows::utf8(folder));
  EXPECT_EQ(report->ownPath, windows::utf8(child.program));
  EXPECT_EQ(report->probe, "given \xC3\xA9");
  // Started with CREATE_NO_WINDOW by default. Wine without a display gives no program a console
  // window, so only on Windows does this tell the flag's absence apart.
  EXPECT_EQ(report->console, "no console window");
}

TEST(StartProcess, WithoutAdditionsTheCallersFolderAndEnvironmentAreInherited) {
  ChildInPlace child;
  ScopedVariable reportVariable("QUORVALIX_CHILD_REPORT", windows::utf8(child.report));
  ScopedVariable probe("QUORVALIX_PROBE", std::nullopt);
  startProcess({.executable = child.program});
  const auto report = awaitChildReport(child.report);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->arguments, std::vector<std::string>{});
  EXPECT_EQ(report->workingFolder, windows::utf8(fs::current_path()));
  EXPECT_EQ(report->probe, "(unset)");
}

TEST(StartProcess, AMissingProgramFailsWithTheSystemsText) {
  TempFolder temp;
  const fs::path missing = temp.path() / "no such program.exe";
  EXPECT_EQ(
      errorOf([&] { startProcess({.executable = missing}); }),
      "start " + windows::utf8(missing) + ": " + windows::systemMessage(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace quorvalix::platform
