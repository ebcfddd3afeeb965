#pragma once
// The command line program: each command runs App's bound operations and jobs, as the page does.
#include <string>

namespace quorvalix::cli {

enum ExitStatus : int { kSucceeded = 0, kFailed = 1, kUsageError = 2 };

// Refusal of an uninstall that nobody confirmed.
inline constexpr std::string_view kUninstallNeedsYes =
    "uninstall needs confirmation: run it on a terminal, or pass --yes";

// Refusal of -n 0, -n -1 or -n many.
inline constexpr std::string_view kReleaseCountRefused = "-n must be a whole number of at least 1";

// What standard error says when standard output could not be written (its reader closed the
// pipe, the disk is full).
inline constexpr std::string_view kOutputLost = "could not write to standard output";

// Parses the arguments and runs the command they name, writing to the standard streams.
int runCommandLine(int argc, char** argv, const std::string& launcherVersion);

}  // namespace quorvalix::cli
