#pragma once
// The desktop shell: one window whose whole client area is a web view showing a built-in front
// end, with the page able to call one bound service and to receive its events.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bridge/operation_table.hpp"
#include "bridge/shell_context.hpp"
#include "shell/asset_bundle.hpp"

namespace quorvalix {

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  double alpha = 1.0;  // anything but 0 is drawn opaque
};

struct WindowOptions {
  std::string title;
  int width = 1024, height = 768;
  int minWidth = 0, minHeight = 0;  // 0: no limit
  int maxWidth = 0, maxHeight = 0;  // 0: no limit
  bool resizable = true;
  bool frameless = false;
  Colour background{255, 255, 255, 1.0};
};

struct ShellOptions {
  WindowOptions window;
  const AssetBundle* assets = nullptr;  // served at app://main/, start page index.html
  // The window's icon as PNG pictures of several sizes; the desktop picks the size it shows.
  // Pictures that cannot be read are left out.
  std::vector<std::span<const unsigned char>> windowIcons;
  // Called once on the window's thread before the page can make its first call.
  std::function<void(ShellContext&)> onStartup;
  // Called on the window's thread as soon as the window is closing, whichever way (its close
  // button, the page's Quit, the window manager, SIGTERM, SIGINT, SIGHUP): running work should be
  // asked to stop. Must return at once; may be called more than once.
  std::function<void()> onStop;
  // Called once the window has gone and every bound call has returned, before the shell's context
  // goes: the place to wait for work that still uses the context.
  std::function<void()> onClosed;
  const OperationTable* service = nullptr;  // the one bound service
  // Lets WebKitWebDriver drive the window (only for tests).
  bool allowAutomation = false;
  // Folder name under the user's data and cache homes for the view's storage (localStorage).
  std::string storageName = "quorvalix-launcher";
};

// Opens the window centred and returns when it has closed and every bound call has returned.
// Throws when the shell cannot start. Call from the process's main thread.
void runShell(const ShellOptions& options);

}  // namespace quorvalix
