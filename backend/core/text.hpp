#pragma once
// Small text helpers shared by the modules.
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvalix {

// `text` without spaces, tabs and line ends at either end.
inline std::string_view trimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The back end's texts are UTF-8 on every system; paths convert explicitly, since a plain
// std::string would be read in the Windows code page.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace quorvalix
