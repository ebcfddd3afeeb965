/*
 * Takes call messages from the page, runs them and queues what goes back. receive() picks the
 * table by service name: a runtime call runs before it returns, a service call is prepared there
 * and then run through calls_. Answers from either path and events from emit() meet in outbox_,
 * and post() sees to it that a drain follows.
 */
#include "shell/page_bridge.hpp"

#include <chrono>
#include <thread>

#include "platform/system_info.hpp"
#include "shell/languages.hpp"
#include "shell/navigation.hpp"
#include "shell/page_call.hpp"
#include "shell/runtime_service.hpp"

namespace quorvalix {

OperationTable bindRuntime(NativeWindow& window) {
  OperationTable table{std::string(kRuntimeService)};
  table.add(std::string(kWindowMinimise), [&window] { window.minimise(); });
  table.add<std::string>(std::string(kBrowserOpenUrl), [&window](const std::string& uri) {
    // Only OpenExternally passes, so the app's own pages are refused here although
    // judgeNavigation() allows them in the view.
    if (judgeNavigation(uri) != NavigationVerdict::OpenExternally) {
      throw std::runtime_error("refusing to open " + uri +
                               ": only http, https and mailto addresses");
    }
    window.openExternally(uri);
  });
  table.add(std::string(kEnvironment), [] {
    return Environment{std::string(platform::operatingSystemName()),
                       std::string(platform::architectureName()), preferredLanguages()};
  });
  table.add(std::string(kQuit), [&window] { window.quit(); });
  table.add(std::string(kWindowStartDrag), [&window] { window.startDrag(); });
  return table;
}

PageBridge::PageBridge(const OperationTable* service, OperationTable runtime,
                       std::function<void()> scheduleDrain)
    : service_(service), runtime_(std::move(runtime)), scheduleDrain_(std::move(scheduleDrain)) {}

PageBridge::~PageBridge() {
  // Stop is requested first so that running calls can notice it; join() then keeps the members
  // alive until the last call has posted its answer.
  calls_.requestStop();
  calls_.join();
}

void PageBridge::post(bool wasEmpty) {
  // A queue that already held messages has had its drain requested: 50 events posted before that
  // drain runs ask for it once.
  if (wasEmpty) scheduleDrain_();
}

void PageBridge::emit(std::string_view name, Json::array_t payloadValues) {
  post(outbox_->postEvent(name, std::move(payloadValues)));
}

void PageBridge::answer(std::int64_t callId, const CallOutcome& outcome) {
  post(outbox_->postAnswer(callId, outcome));
}

void PageBridge::receive(std::string_view message) {
  // A message that is not a well-formed call has no caller to answer: it is dropped.
  const std::optional<PageCall> call = decodePageCall(message);
  if (!call) return;
  const std::int64_t callId = call->id;
  const std::string& service = call->service;
  const std::string& name = call->name;
  const Json& args = call->args;

  if (service == runtime_.service()) {
    answer(callId, runtime_.call(name, args));
    return;
  }
  if (service_ == nullptr || service != service_->service()) {
    answer(callId, CallOutcome::failure("unknown service: " + service));
    return;
  }
  // Gives either a rejection text or a call ready to run, so a rejected call costs no thread.
  auto prepared = service_->prepare(name, args);
  if (auto* rejection = std::get_if<std::string>(&prepared)) {
    answer(callId, CallOutcome::failure(*rejection));
    return;
  }
  // Every call on a thread of its own: a download of minutes blocks neither the window nor other
  // calls.
  try {
    // The id and the prepared call go into the lambda by value, as receive() returns while the
    // call may still be running.
    calls_.start([this, callId, call = std::get<PreparedCall>(std::move(prepared))](
                     std::stop_token) { answer(callId, call()); });
  } catch (const std::exception& e) {
    answer(callId, CallOutcome::failure(e.what()));  // closing: no new calls
  }
}

void PageBridge::stopCalls(const std::function<void()>& pump) {
  calls_.requestStop();
  // Joining at once would block the window's thread, and a call waiting for work on that thread
  // could not end.
  while (calls_.running() > 0) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  calls_.join();
}

}  // namespace quorvalix
