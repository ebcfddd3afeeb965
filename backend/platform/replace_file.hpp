#pragma once
#include <filesystem>
#include <functional>
#include <string_view>

namespace quorvalix::platform {

// Gives `target` new contents without ever leaving it half written: `write` fills a new file beside
// it, which gets `permissions` and is then renamed over `target`. On any failure `target` keeps
// its old contents, the new file is removed and the error is thrown. Thread-safe for different
// targets.
void replaceFile(const std::filesystem::path& target, std::filesystem::perms permissions,
                 const std::function<void(const std::filesystem::path& staging)>& write);

// replaceFile with `text` as the new contents, exactly as given. Throws "write <file>: <system's
// text>" when the new file cannot be written whole. Thread-safe for different targets.
void replaceFileWithText(const std::filesystem::path& target, std::filesystem::perms permissions,
                         std::string_view text);

}  // namespace quorvalix::platform
