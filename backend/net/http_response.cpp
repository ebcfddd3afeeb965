// The parts of an answer that need no transfer: kept apart from the libcurl client so that code
// reading answers builds wherever the client does not.
#include <algorithm>
#include <cctype>

#include "core/text.hpp"
#include "net/http_client.hpp"

namespace quorvalix::net {

namespace {}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalIgnoringAsciiCase(key, name)) return value;
  }
  return {};
}

}  // namespace quorvalix::net
