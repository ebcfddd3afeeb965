#pragma once
#include <string>
#include <string_view>

#include "bridge/json.hpp"

namespace quorvalix {

// Where modules send their progress and lifecycle events. The page receives them in the order
// emitted by one thread. Emitting never fails and never waits for the page.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Thread-safe: may be called from any thread.
  virtual void emit(std::string_view name, Json::array_t payloadValues) = 0;
};

// The JSON envelope an event travels in: {"name": ..., "data": [payload values...]}.
Json eventEnvelope(std::string_view name, Json::array_t payloadValues);

}  // namespace quorvalix
