/*
 * Builds an event's envelope; ordered Json keeps name ahead of data when written.
 */
#include "bridge/events.hpp"

namespace quorvalix {

Json eventEnvelope(std::string_view name, Json::array_t payloadValues) {
  Json envelope = Json::object();
  envelope["name"] = name;
  envelope["data"] = std::move(payloadValues);
  return envelope;
}

}  // namespace quorvalix
