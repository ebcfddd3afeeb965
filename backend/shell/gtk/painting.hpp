#pragma once
// How the web view paints on this machine, and keeping the GL driver out of the window's own
// process while it is set up for software painting.
#include <webkit2/webkit2.h>

#include <vector>

namespace quorvalix {

// QUORVALIX_ACCELERATION when it names a choice, otherwise GPU compositing where the machine has a
// GPU render node and software painting where it has none. Main thread, at start-up: it reads the
// environment, which GlKeptFromSetUp changes.
WebKitHardwareAccelerationPolicy accelerationPolicyForThisMachine();

// With software painting the window's own process draws no GL, yet GTK (asking GLX for visuals
// when it opens the display) and WebKit (opening a shared EGL display for the view) each load the
// GL driver while they set up: where software painting is chosen that is Mesa's rasteriser with
// LLVM, about 55 MiB resident for nothing. Both decide from these variables when they first touch
// GL, so they are set while the window and the view are made, and only where the player has not set
// them. The web process, started when the first page loads, needs the driver and inherits the
// environment without them. Main thread only, before the launcher has threads of its own.
class GlKeptFromSetUp {
 public:
  explicit GlKeptFromSetUp(bool keep);
  ~GlKeptFromSetUp();
  GlKeptFromSetUp(const GlKeptFromSetUp&) = delete;
  GlKeptFromSetUp& operator=(const GlKeptFromSetUp&) = delete;

 private:
  void hide(const char* name, const char* value);
  std::vector<const char*> hidden_;
};

}  // namespace quorvalix
