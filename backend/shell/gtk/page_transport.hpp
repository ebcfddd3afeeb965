#pragma once
// The page's messages to the PageBridge and the bridge's scripts back into the page. The bridge
// lives as long as the transport; a drain scheduled after the view has gone does nothing.
#include <webkit2/webkit2.h>

#include "bridge/operation_table.hpp"
#include "shell/page_bridge.hpp"

namespace quorvalix {

class PageTransport {
 public:
  // See PageBridge: `service` may be null, `runtime` is the shell's own service.
  PageTransport(const OperationTable* service, OperationTable runtime);
  PageTransport(const PageTransport&) = delete;
  PageTransport& operator=(const PageTransport&) = delete;

  // Thread rules as PageBridge's (emit from any thread, the rest on the main thread).
  PageBridge& bridge() { return bridge_; }

  // Main thread, before the first page loads. Hands the messages `view`'s pages post to the bridge,
  // and the bridge's scripts to `view`, until detach().
  void attach(WebKitWebView* view);
  // Main thread. The view has gone: messages and scripts are dropped from now on.
  void detach() { view_ = nullptr; }

 private:
  void receive(WebKitJavascriptResult* message);
  // Thread-safe: one later drain on the main thread.
  void schedule();
  void flush();

  PageBridge bridge_;
  WebKitWebView* view_ = nullptr;  // main thread only
};

}  // namespace quorvalix
