// Archive entry names through the target and containment rules: whatever the name, its target is
// the install folder or below it, or it is refused; a clean target never climbs out.
#include <string>

#include "harness.hpp"
#include "install/paths.hpp"

namespace fs = std::filesystem;
using namespace quorvalix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name = fuzzText(data, size);
  if (name.find('\0') != std::string_view::npos) return 0;  // zip names end at a NUL
  for (const fs::path& base :
       {fs::path("/games/Quorvalix"), fs::path("/games/Quorvalix/Game Folder"), fs::path("/")}) {
    const fs::path target = archiveTarget(base, name);
    if (target.empty()) continue;
    FUZZ_CHECK(isSameOrInside(base, target));
    FUZZ_CHECK(target == cleanPath(target));
    FUZZ_CHECK(target.is_absolute());
    // No ".." survives: the folder's own parent is never reachable through the target.
    for (const auto& part : target) FUZZ_CHECK(part != "..");
    // The containment test agrees with a component-wise comparison.
    auto b = base.begin(), t = target.begin();
    for (; b != base.end() && !b->empty(); ++b, ++t) {
      FUZZ_CHECK(t != target.end() && *b == *t);
    }
  }
  return 0;
}
