#pragma once
// The launcher's one window, whose whole client area is the web view showing the built-in front
// end, with the view's own storage, languages, painting and app:// scheme.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/folder_dialog.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace quorvalix {

// Main thread only. Once the window has gone, every call does nothing (pickFolder answers "").
class LauncherWindow {
 public:
  // `closed` runs once the window has gone, whichever way it closed.
  explicit LauncherWindow(std::function<void()> closed) : closed_(std::move(closed)) {}
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;

  // Makes the window and its view, both still hidden. `options.assets` must outlive this object.
  void open(const ShellOptions& options, WebKitHardwareAccelerationPolicy acceleration);
  // Loads `uri` in the view and shows the window.
  void show(const std::string& uri);
  WebKitWebView* view() const { return view_; }

  void minimise();
  // Starts moving the window from where the primary button last went down in the page, if it is
  // still down.
  void startDrag();
  void close();
  // The folder dialog over this window; "" when cancelled or when the window goes meanwhile.
  std::string pickFolder(const std::filesystem::path& startFolder, const std::string& title);

 private:
  void createWindow(const ShellOptions& options);
  void createView(const ShellOptions& options, WebKitHardwareAccelerationPolicy acceleration);
  void notePress(const GdkEventButton* event);
  void destroyed();

  std::function<void()> closed_;
  FolderDialog folderDialog_;
  GObjectPtr<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  struct Press {
    int x, y;
    guint32 time;
  };
  std::optional<Press> press_;  // the primary button is down in the page
};

}  // namespace quorvalix
