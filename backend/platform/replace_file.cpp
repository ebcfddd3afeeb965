#include "platform/replace_file.hpp"

#include <random>
#include <string>
#include <system_error>

#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

void replaceFile(const fs::path& target, fs::perms permissions,
                 const std::function<void(const fs::path& staging)>& write) {
  // A name of its own, so two writers of one target never share the new file.
  const fs::path staging = fs::path(target).concat(".new-" + std::to_string(std::random_device{}()));
  try {
    write(staging);
    fs::permissions(staging, permissions, fs::perm_options::replace);
    moveReplacing(staging, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(staging, ignored);
    throw;
  }
}

}  // namespace quorvalix::platform
