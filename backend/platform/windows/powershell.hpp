#pragma once
#include <string>

namespace quorvalix::platform::windows {

// Runs "powershell" from the search path with -NoProfile -Command `script` (UTF-8), its console
// window hidden, waits for it to end and returns its standard output as UTF-8. Throws when it
// cannot be started or ends with a non-zero exit status. Thread-safe.
std::string runPowerShell(const std::string& script);

}  // namespace quorvalix::platform::windows
