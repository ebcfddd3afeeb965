#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/json.hpp"
#include "bridge/operation_table.hpp"

namespace quorvalix {

// Everything the back end sends to the page (event emissions and call answers) in one queue, so
// that the page sees them in the order they were posted: a call's answer never overtakes the
// events its operation emitted before returning. The shell drains the queue once per main-loop
// turn into a single script, which keeps thousands of events a second from stalling the page.
class PageOutbox {
 public:
  // Thread-safe. Each returns true when the queue was empty, i.e. the caller must schedule a drain.
  bool postEvent(std::string_view name, Json::array_t payloadValues);
  bool postAnswer(std::int64_t callId, const CallOutcome& outcome);

  struct Drained {
    std::string script;  // "" when there was nothing to send
    bool more = false;   // messages were left for the next drain, which the caller schedules
  };
  // Thread-safe. Takes up to `limit` messages, oldest first, into one script for the page's bridge
  // global. Consecutive events travel as one batch. The limit keeps one evaluation short enough
  // for the page to paint between two of them while a flood of events lasts.
  Drained drain(std::size_t limit = kDrainLimit);

  static constexpr std::size_t kDrainLimit = 1000;

 private:
  struct Message {
    bool isEvent;
    Json body;  // an event envelope, or [id, ok, value]
  };
  bool post(Message message);

  std::mutex mutex_;
  std::vector<Message> queue_;
};

// The JSON text of a value as the page's script reads it. Never throws: bytes that are not UTF-8
// (an odd file name in an error text, say) become U+FFFD.
std::string toScriptJson(const Json& value);

}  // namespace quorvalix
