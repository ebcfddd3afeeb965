/*
 * Replaces a file by filling a sibling staging file and moving it over the target. The text
 * variant supplies a writer to the general one, so both share the same cleanup on failure.
 */
#include "platform/replace_file.hpp"

#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "platform/files.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {

void replaceFile(const fs::path& target, fs::perms permissions,
                 const std::function<void(const fs::path& staging)>& write) {
  // A name of its own, so two writers of one target never share the new file.
  const fs::path staging =
      fs::path(target).concat(".new-" + std::to_string(std::random_device{}()));
  try {
    write(staging);
    // Set before the move, so the target never appears with the staging file's initial
    // permissions.
    fs::permissions(staging, permissions, fs::perm_options::replace);
    moveReplacing(staging, target);
  } catch (...) {
    std::error_code ignored;
    // The error-code overload keeps a failed removal from replacing the exception being rethrown.
    fs::remove(staging, ignored);
    throw;
  }
}

void replaceFileWithText(const fs::path& target, fs::perms permissions, std::string_view text) {
  replaceFile(target, permissions, [text](const fs::path& staging) {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes buffered bytes, so the check below also catches errors that surface only
    // then.
    out.close();
    if (!out) {
      throw std::system_error(errno, std::generic_category(), "write " + utf8FromPath(staging));
    }
  });
}

}  // namespace quorvalix::platform
