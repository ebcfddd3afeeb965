#pragma once
// The shell-independent half of the page bridge: decoding the page's messages, routing each call
// to its service (App's table on a thread of its own, the shell's `runtime` service on the window's
// thread), and the ordered outbox of answers and events. A desktop shell implements only
// NativeWindow and the transport: hand every script message to receive(), evaluate the scripts of
// drain() in the page, and call stopCalls() when the window is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/events.hpp"
#include "bridge/operation_table.hpp"
#include "jobs/job_runner.hpp"
#include "shell/page_outbox.hpp"

namespace quorvalix {

// What the page's `runtime` service needs of the shell's window. Called on the window's thread.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual void minimise() = 0;
  // Hands `uri` to the system's default handler; throws with the system's reason when none takes
  // it.
  virtual void openExternally(const std::string& uri) = 0;
  virtual void startDrag() = 0;
  // Closes the window, which ends the shell's run.
  virtual void quit() = 0;
};

// The page's `runtime` service: WindowMinimise, BrowserOpenURL, Environment, Quit,
// WindowStartDrag. `window` must outlive the table.
OperationTable bindRuntime(NativeWindow& window);

class PageBridge {
 public:
  // `service` is the one bound service (may be null), `runtime` the shell's own. `scheduleDrain`
  // must arrange, from any thread, one later call of drain() on the window's thread.
  PageBridge(const OperationTable* service, OperationTable runtime,
             std::function<void()> scheduleDrain);
  // Waits for calls still running.
  ~PageBridge();

  // Window's thread. One message of the page: a call is answered (at once for a runtime call or a
  // rejected one, later for the service's); anything else is dropped.
  void receive(std::string_view message);

  // Thread-safe: an event for the page, after everything posted before it.
  void emit(std::string_view name, Json::array_t payloadValues);

  // Window's thread: the next script for the page (see PageOutbox::drain).
  PageOutbox::Drained drain() { return outbox_->drain(); }

  // Window's thread. No new call starts; those running get `stop` and are waited for, calling
  // `pump` between looks so that work they wait for on the window's thread (a dialog) can end.
  void stopCalls(const std::function<void()>& pump);

 private:
  void answer(std::int64_t callId, const CallOutcome& outcome);
  void post(bool wasEmpty);

  const OperationTable* service_;
  const OperationTable runtime_;
  std::function<void()> scheduleDrain_;
  std::shared_ptr<PageOutbox> outbox_ = std::make_shared<PageOutbox>();
  JobRunner calls_;  // each service call on a thread of its own, joined before the bridge goes
};

}  // namespace quorvalix
