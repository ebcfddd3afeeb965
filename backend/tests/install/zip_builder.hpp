#pragma once
// Builds small zip archives for the tests with libzip.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.hpp"

namespace quorvalix {

struct ZipItem {
  std::string name;  // ends with "/" for a folder entry
  std::string content{};
  std::optional<std::uint32_t> unixMode{};  // full st_mode, e.g. 0100755; none: libzip's default
  bool deflate = true;
};

inline void makeZip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  if (items.empty()) {
    // libzip writes no file at all for an archive without entries: just the end record.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << std::string("PK\x05\x06", 4) << std::string(18, '\0');
    return;
  }
  int code = 0;
  // libzip takes UTF-8 names on every system.
  zip_t* archive = zip_open(utf8FromPath(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot create " + utf8FromPath(path));
  for (const ZipItem& item : items) {
    zip_int64_t index;
    if (!item.name.empty() && item.name.back() == '/') {
      index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source =
          zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
      index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0) {
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 item.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
      }
    }
    if (index < 0) throw std::runtime_error(std::string("zip add: ") + zip_strerror(archive));
    if (item.unixMode) {
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       *item.unixMode << 16);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error(zip_strerror(archive));
}

}  // namespace quorvalix
