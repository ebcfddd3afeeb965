#include "shell/page_outbox.hpp"

#include "bridge/events.hpp"

namespace quorvalix {

std::string toScriptJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool PageOutbox::post(Message message) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(message));
  return queue_.size() == 1;
}

bool PageOutbox::postEvent(std::string_view name, Json::array_t payloadValues) {
  return post({true, eventEnvelope(name, std::move(payloadValues))});
}

bool PageOutbox::postAnswer(std::int64_t callId, const CallOutcome& outcome) {
  return post({false, Json::array({callId, outcome.ok, outcome.value})});
}

PageOutbox::Drained PageOutbox::drain(std::size_t limit) {
  std::vector<Message> messages;
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() <= limit) {
      messages.swap(queue_);
    } else {
      const auto end = queue_.begin() + static_cast<std::ptrdiff_t>(limit);
      messages.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(end));
      queue_.erase(queue_.begin(), end);
      more = true;
    }
  }
  if (messages.empty()) return {};

  // The bridge global may not exist yet (page still loading): then there is no handler and no
  // pending call to settle, and dropping is what the page would do anyway.
  std::string script = "((b)=>{if(!b)return;";
  for (std::size_t i = 0; i < messages.size();) {
    if (messages[i].isEvent) {
      Json batch = Json::array();
      for (; i < messages.size() && messages[i].isEvent; ++i)
        batch.push_back(std::move(messages[i].body));
      script += "b._deliver(" + toScriptJson(batch) + ");";
    } else {
      const Json& answer = messages[i].body;
      script += "b._settle(" + toScriptJson(answer[0]) + "," + toScriptJson(answer[1]) + "," +
                toScriptJson(answer[2]) + ");";
      ++i;
    }
  }
  // A script whose last value is a promise or a DOM node makes WebKit complain; end on undefined.
  script += "})(window.quorvalix);void 0";
  return {std::move(script), more};
}

}  // namespace quorvalix
