#pragma once
// Version texts: dotted decimal numbers with an optional leading lower-case "v". Pure functions,
// thread-safe.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalix {

// `version` without white space at the ends and without one leading lower-case "v".
std::string trimVersion(std::string_view version);

// The dotted numbers of `version`; empty when it is empty or any piece is not a signed 64-bit
// decimal number.
std::vector<std::int64_t> parseVersionParts(std::string_view version);

// 1 when `a` is newer, -1 when `b` is, 0 when they count as equal. Missing numbers count as 0, and
// an unreadable version as all zeros.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace quorvalix
