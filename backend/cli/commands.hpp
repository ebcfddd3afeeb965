#pragma once
// The command line program: each command runs App's bound operations and jobs, as the page does.
#include <cstdint>
#include <string>
#include <string_view>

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

// A download rate as the command line takes it: bytes per second, with an optional suffix in
// decimal units as the page's MB/s: k or K (1,000), m or M (1,000,000), g or G (1,000,000,000),
// a fraction allowed ("1.5M", "500K", "2000000"); "off" or 0 for no limit. Throws
// std::invalid_argument with a text for the player when `text` is no rate or out of the limits.
std::int64_t parseRate(std::string_view text);

// The stored limit or this run's as the command line shows it: "off" or "5.0 MB/s".
std::string rateLimitText(std::int64_t bytesPerSecond);

// Parses the arguments and runs the command they name, writing to the standard streams.
int runCommandLine(int argc, char** argv, const std::string& launcherVersion);

}  // namespace quorvalix::cli
