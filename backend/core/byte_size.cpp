#include "core/byte_size.hpp"

#include <cstdio>

namespace quorvalix {

std::string byteSizeText(double bytes) {
  static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB"};
  constexpr int kLast = sizeof kUnits / sizeof kUnits[0] - 1;
  if (!(bytes > 0)) bytes = 0;  // NaN too
  char text[48];
  if (bytes < 999.5) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
    return text;
  }
  int unit = 0;
  // 999,960 bytes would print as "1000.0 kB" after rounding: it is "1.0 MB".
  while (unit == 0 || (unit < kLast && bytes >= 999.95)) {
    bytes /= 1000;
    ++unit;
  }
  std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
  return text;
}

}  // namespace quorvalix
