// The desktop shell over GTK 3 and WebKitGTK 4.1: the window and its parts, tied to the portable
// PageBridge, which decodes the page's messages, routes calls, serves the `runtime` service and
// keeps the ordered outbox.
//
// Threads: GTK and WebKit are used only on the main thread. Bound calls run on the bridge's
// threads; their answers and all event emissions go through its outbox, which the main thread
// drains once per main-loop turn. Anything a worker needs from the window (the folder picker,
// quitting) is handed to the main thread with onMainThread.
#include <gtk/gtk.h>

#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "shell/gtk/automation.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/navigation_policy.hpp"
#include "shell/gtk/page_transport.hpp"
#include "shell/gtk/painting.hpp"
#include "shell/gtk/stop_signals.hpp"
#include "shell/gtk/window.hpp"
#include "shell/navigation.hpp"
#include "shell/page_bridge.hpp"
#include "shell/shell.hpp"

namespace quorvalix {

namespace {

class GtkShell final : public ShellContext, public NativeWindow {
 public:
  explicit GtkShell(const ShellOptions& options)
      : options_(options),
        transport_(options.service, bindRuntime(*this)),
        window_([this] { windowClosed(); }) {}

  void run() {
    // Also the application name WebKitWebDriver's sessions must ask for.
    g_set_prgname(options_.storageName.c_str());
    const WebKitHardwareAccelerationPolicy acceleration = accelerationPolicyForThisMachine();
    {
      const GlKeptFromSetUp noGl(acceleration == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      if (!gtk_init_check(nullptr, nullptr)) {
        throw std::runtime_error("cannot open the display: GTK could not be initialised");
      }
      window_.open(options_, acceleration);
      transport_.attach(window_.view());
    }
    if (options_.onStartup) options_.onStartup(*this);
    // The usual ways to end a process close the window as its close button does, so running
    // work is stopped and cleaned up the same way.
    const StopSignals signals([this] { window_.close(); });
    window_.show(std::string(kStartPage));
    gtk_main();
    transport_.detach();
    requestStop();
    // Calls still running end once their jobs stop; one may wait for the window's thread (the
    // folder dialog), so the loop keeps turning meanwhile.
    // A bounded number of turns: the web view's own sources may stay ready for a while.
    const auto pump = [] {
      for (int turn = 0; turn < 100 && g_main_context_iteration(nullptr, FALSE); ++turn) {
      }
    };
    transport_.bridge().stopCalls(pump);
    if (options_.onClosed) options_.onClosed();
    pump();  // what the calls and jobs left for the window's thread, before the shell goes
  }

  // ShellContext (any thread) ----------------------------------------------------------------

  void emit(std::string_view name, Json::array_t payloadValues) override {
    transport_.bridge().emit(name, std::move(payloadValues));
  }

  std::string selectFolder(const std::filesystem::path& startFolder,
                           const std::string& title) override {
    std::error_code ec;
    if (!std::filesystem::is_directory(startFolder, ec)) {
      throw std::runtime_error("the default folder does not exist: " + startFolder.string());
    }
    if (options_.allowAutomation) {
      if (auto preset = presetFolderAnswer()) return *preset;
    }
    auto chosen = std::make_shared<std::promise<std::string>>();
    auto answer = chosen->get_future();
    onMainThread([this, chosen, startFolder, title] {
      chosen->set_value(window_.pickFolder(startFolder, title));
    });
    return answer.get();
  }

  void quit() override {
    onMainThread([this] { window_.close(); });
  }

  // NativeWindow (main thread) ---------------------------------------------------------------

  void minimise() override { window_.minimise(); }
  void openExternally(const std::string& uri) override { openWithSystem(uri); }
  void startDrag() override { window_.startDrag(); }

 private:
  void windowClosed() {
    transport_.detach();
    requestStop();
    // The window may go after the loop has already ended (a quit during start-up).
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  // Every way the window closes (its close button, Quit, the window manager, a signal, the
  // launcher update) comes here: the running work is asked to stop at once.
  void requestStop() {
    if (options_.onStop) options_.onStop();
  }

  const ShellOptions& options_;
  PageTransport transport_;
  LauncherWindow window_;
};

}  // namespace

void runShell(const ShellOptions& options) {
  GtkShell shell(options);
  shell.run();
}

}  // namespace quorvalix
