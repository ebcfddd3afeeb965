#pragma once
// Path rules of the install folder: cleaning, and whether one path lies inside another.
#include <filesystem>
#include <string_view>

namespace quorvalix {

// "." and ".." resolved, repeated separators collapsed, a trailing separator dropped except at a
// root. Purely textual: nothing is looked up on disk.
std::filesystem::path cleanPath(const std::filesystem::path& path);

// Where an archive entry named `entryName` (with "/" separators, as zip stores them) lands under
// `base` (already clean), or an empty path when it would land outside it. A name's leading
// separators do not make it absolute: it still counts from `base`.
std::filesystem::path archiveTarget(const std::filesystem::path& base, std::string_view entryName);

// Whether `path` is `base` itself or lies below it, comparing whole components of clean paths.
bool isSameOrInside(const std::filesystem::path& base, const std::filesystem::path& path);

}  // namespace quorvalix
