#pragma once
// A call message from the page: {"kind":"call","id":<integer>,"service":"…","name":"…","args":[…]}.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/json.hpp"

namespace quorvalix {

struct PageCall {
  std::int64_t id = 0;
  std::string service;  // "" when missing
  std::string name;     // "" when missing
  Json args;            // as sent (the operation checks it); an empty list when missing
};

// The call in `text`, or nothing when it is not JSON, not a call, has no integer id, or a service
// or name that is not a string: such a message has no caller to answer. Never throws. Thread-safe.
std::optional<PageCall> decodePageCall(std::string_view text);

}  // namespace quorvalix
