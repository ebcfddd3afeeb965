#pragma once
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace quorvalix {

// One file of a built front end carried in the executable, addressed by its path from the root
// of the built folder ("/index.html", "/assets/index-1a2b.js").
struct Asset {
  std::string_view path;
  std::span<const unsigned char> bytes;
};

class AssetBundle {
 public:
  AssetBundle(std::initializer_list<Asset> assets) : assets_(assets) {}

  // The asset for a request path; "/" and "" mean the start page. Null when there is none.
  // Thread-safe.
  const Asset* find(std::string_view path) const;
  std::span<const Asset> all() const { return assets_; }

 private:
  std::vector<Asset> assets_;
};

// The MIME type to serve a file with, by its extension. JavaScript must be text/javascript:
// WebKit refuses a module served as anything else.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace quorvalix
