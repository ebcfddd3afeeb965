// The parts of an answer that need no transfer: kept apart from the libcurl client so that code
// reading answers builds wherever the client does not.
#include <algorithm>
#include <cctype>

#include "net/http_client.hpp"

namespace quorvalix::net {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameLetters(key, name)) return value;
  }
  return {};
}

}  // namespace quorvalix::net
