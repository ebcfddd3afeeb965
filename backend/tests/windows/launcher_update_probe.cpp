// The launcher update of the Windows edition, as the window's update button runs it, without the
// window (WebView2 is not built here): App's UpdateLauncher against the feed the test hooks point
// at, with the key built in. Prints the back end's error on standard error and exits 1 when the
// update is refused, 0 once the downloaded launcher was handed the swap.
#include <iostream>

#include "app/app.hpp"
#include "app/loopback_feed.hpp"
#include "platform/console.hpp"
#include "tests/recording_context.hpp"

int main() {
  quorvalix::platform::useUtf8StandardStreams();
  quorvalix::RecordingContext shell;
  // The current launcher: an update to the feed's newer one is offered.
  quorvalix::App app("1.0.0", quorvalix::feedSettingsForRun(true));
  app.startup(shell);
  int status = 0;
  try {
    app.UpdateLauncher();
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    status = 1;
  }
  app.shutdown();
  return status;
}
