#include "shell/gtk/page_transport.hpp"

#include <utility>

#include "shell/navigation.hpp"

namespace quorvalix {

namespace {

// The name the page posts to: window.webkit.messageHandlers.quorvalix.
constexpr const char* kMessageHandler = "quorvalix";

}  // namespace

PageTransport::PageTransport(const OperationTable* service, OperationTable runtime)
    : bridge_(service, std::move(runtime), [this] { schedule(); }) {}

void PageTransport::attach(WebKitWebView* view) {
  view_ = view;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(
      content, "script-message-received::quorvalix",
      G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
        static_cast<PageTransport*>(self)->receive(message);
      }),
      this);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
}

void PageTransport::receive(WebKitJavascriptResult* message) {
  // Only our own pages may call: a page of any other origin never gets this far, but the check
  // is cheap and the stakes are the player's files.
  const char* current = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  if (current == nullptr || !isAppPage(current)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  bridge_.receive(text);
  g_free(text);
}

void PageTransport::schedule() {
  // Idle priority: the page's own redraws go first, so a flood of events never starves them.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer self) -> gboolean {
        static_cast<PageTransport*>(self)->flush();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void PageTransport::flush() {
  const PageOutbox::Drained drained = bridge_.drain();
  if (drained.more) schedule();
  if (drained.script.empty() || view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(view_, drained.script.c_str(),
                                      static_cast<gssize>(drained.script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace quorvalix
