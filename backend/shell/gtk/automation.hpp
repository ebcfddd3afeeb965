#pragma once
// What tests need of the window under --automation: WebKitWebDriver sessions that drive the
// launcher's own view, and a folder dialog they can answer. Builds without the test hooks
// (QUORVALIX_TEST_HOOKS) do neither: both functions are inert there.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace quorvalix {

// Main thread, before the view is made. Lets WebKitWebDriver drive `context`: a session asks for
// the application named g_get_prgname() and drives the view `*view` holds when it asks (null once
// the window has gone). `view` must outlive `context`.
void allowWebDriver(WebKitWebContext* context, WebKitWebView* const* view);

// Any thread. A native dialog cannot be answered through WebDriver, so a test may name a file in
// QUORVALIX_AUTOMATION_FOLDER_ANSWER whose first line is the folder dialog's answer: a folder path,
// or "cancel" (as are an empty or missing file), which answers "". Without the variable: nothing,
// and the real dialog opens.
std::optional<std::string> presetFolderAnswer();

}  // namespace quorvalix
