/*
 * Decides each navigation the view asks about: load it, hand it to the system, or drop it. The
 * signal handler passes the decision to decidePolicy, which gets a verdict on the target and
 * settles the decision itself, apart from responses, which are left to WebKit.
 */
#include "shell/gtk/navigation_policy.hpp"

#include <stdexcept>

#include "shell/navigation.hpp"

namespace quorvalix {

namespace {

gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // Must come before the cast below: a response decision is not a navigation decision and has no
  // navigation action.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = target ? target : "";
  const NavigationVerdict verdict = judgeNavigation(uri);
  // An allowed page that asks for a new window fails the type test and is ignored below, so no
  // second view opens.
  if (verdict == NavigationVerdict::Allow &&
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Without a user gesture, such as a script changing the location, the link is dropped and no
  // browser opens.
  if (verdict == NavigationVerdict::OpenExternally &&
      webkit_navigation_action_is_user_gesture(action)) {
    try {
      openWithSystem(uri);
    } catch (const std::exception&) {
      // A link the system cannot open: nothing to tell the page, which never asked.
    }
  }
  // Also reached after a link was opened externally, so the view stays on its page. TRUE tells
  // WebKit that the decision is settled.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void keepOnAppPages(WebKitWebView* view) {
  g_signal_connect(
      view, "decide-policy",
      G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                     gpointer) -> gboolean { return decidePolicy(decision, type); }),
      nullptr);
}

void openWithSystem(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // The message is copied before the error that owns it is freed.
    std::string text = error ? error->message : "cannot open " + uri;
    if (error) g_error_free(error);
    throw std::runtime_error(text);
  }
}

}  // namespace quorvalix
