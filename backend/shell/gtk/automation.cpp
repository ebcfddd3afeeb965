/*
 * Connects WebDriver sessions to the existing view and reads a preset answer for the folder
 * dialog, both only when the test hooks are compiled in. The session set-up is two nested signals:
 * the context announces a session, and that session later asks for a view.
 */
#include "shell/gtk/automation.hpp"

#include <cstdlib>
#include <fstream>

#include "core/build_settings.hpp"

namespace quorvalix {

void allowWebDriver([[maybe_unused]] WebKitWebContext* context,
                    [[maybe_unused]] WebKitWebView* const* view) {
#if QUORVALIX_TEST_HOOKS
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The address of the caller's view pointer travels through both signals and is read only when a
  // session asks, so this can be connected before the view exists.
  g_signal_connect(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, g_get_prgname());
        webkit_automation_session_set_application_info(session, info);
        // The session holds its own reference by now.
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) -> WebKitWebView* {
                           return *static_cast<WebKitWebView* const*>(view);
                         }),
                         view);
      }),
      const_cast<WebKitWebView**>(view));
#endif
}

std::optional<std::string> presetFolderAnswer() {
#if QUORVALIX_TEST_HOOKS
  const char* file = std::getenv("QUORVALIX_AUTOMATION_FOLDER_ANSWER");
  if (file == nullptr || *file == '\0') return std::nullopt;
  std::ifstream in(file);
  std::string answer;
  // A file that cannot be opened leaves `answer` empty, which counts as a cancel rather than as no
  // preset.
  std::getline(in, answer);
  // getline strips only the newline, so a file with CRLF endings would otherwise give a path
  // ending in a carriage return.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer == "cancel" ? std::string() : answer;
#else
  return std::nullopt;
#endif
}

}  // namespace quorvalix
