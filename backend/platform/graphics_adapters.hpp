#pragma once
#include <string>
#include <vector>

namespace quorvalix::platform {

// The names of the machine's PCI display adapters in the order the system lists them; empty when
// there is none. Asked afresh on every call. Throws with the system's text when the list cannot be
// had. Thread-safe.
std::vector<std::string> graphicsAdapterNames();

}  // namespace quorvalix::platform
