#pragma once
// Where the view may go: the launcher's own pages load in it, a web link the player follows opens
// in the system's browser, and everything else is refused.
#include <webkit2/webkit2.h>

#include <string>

namespace quorvalix {

// Main thread. Holds `view` to judgeNavigation's verdicts for as long as it lives.
void keepOnAppPages(WebKitWebView* view);

// Main thread. Hands `uri` to the system's default handler; throws with the system's reason when
// none takes it.
void openWithSystem(const std::string& uri);

}  // namespace quorvalix
