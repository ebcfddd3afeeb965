/*
 * Finds a built-in file by its request path and picks the MIME type from a path's extension. Both
 * are plain scans in list order that change no state, and neither fails on an unknown path: one
 * answers null, the other a generic binary type.
 */
#include "shell/asset_bundle.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace quorvalix {

const Asset* AssetBundle::find(std::string_view path) const {
  if (path.empty() || path == "/") path = "/index.html";
  // Paths match exactly, case included, and the first of two equal paths wins.
  const auto it = std::find_if(assets_.begin(), assets_.end(),
                               [path](const Asset& a) { return a.path == path; });
  // Points into the bundle's own vector, so it must not outlive the bundle.
  return it == assets_.end() ? nullptr : &*it;
}

std::string_view mimeTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto dot = path.rfind('.');
  // A slash after the last dot means the dot is in a folder name: "/v1.2/readme" has its last dot
  // at 3 and a slash at 5, so no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return "application/octet-stream";
  }
  // The dot stays in and case is dropped, so "/LOGO.PNG" looks up ".png".
  const std::string extension = asciiLower(path.substr(dot));
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace quorvalix
