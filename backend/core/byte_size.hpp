#pragma once
// Sizes and rates as a player reads them: one formatter for the back end's texts and the command
// line's progress.
#include <string>

namespace quorvalix {

// `bytes` in decimal units, as file managers and download pages count: "999 B", "1.0 kB",
// "12.3 MB", "1.2 GB", "4.0 TB"; one decimal from a kilobyte on, rounded to the nearest, and never
// "1000.0" of a unit (that reads as the next one). Negative counts as 0. Thread-safe.
std::string byteSizeText(double bytes);

}  // namespace quorvalix
