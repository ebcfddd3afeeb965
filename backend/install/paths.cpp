#include "install/paths.hpp"

#include <algorithm>
#include <string>

#include "core/text.hpp"

namespace fs = std::filesystem;

namespace quorvalix {

fs::path cleanPath(const fs::path& path) {
  fs::path clean = path.lexically_normal();
  // lexically_normal keeps a trailing separator as an empty last component.
  if (!clean.empty() && !clean.has_filename() && clean != clean.root_path()) {
    clean = clean.parent_path();
  }
  return clean;
}

bool isSameOrInside(const fs::path& base, const fs::path& path) {
  const fs::path cleanBase = cleanPath(base);
  const fs::path cleanTarget = cleanPath(path);
  auto b = cleanBase.begin();
  auto t = cleanTarget.begin();
  for (; b != cleanBase.end(); ++b, ++t) {
    if (b->empty()) continue;  // the root's trailing separator
    if (t == cleanTarget.end() || *b != *t) return false;
  }
  return true;
}

fs::path archiveTarget(const fs::path& base, std::string_view entryName) {
  // Joined as text, the way the archive's own "a/../b" names expect; the cleaning then resolves
  // every ".." before the containment test sees the result.
  std::string name(entryName);
  std::string joined = utf8FromPath(base);
  joined += '/';
  joined += name;
  const fs::path target = cleanPath(pathFromUtf8(joined));
  return isSameOrInside(base, target) ? target : fs::path();
}

}  // namespace quorvalix
