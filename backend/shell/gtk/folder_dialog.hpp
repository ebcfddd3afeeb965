#pragma once
// The system's folder chooser, modal over the launcher's window.
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace quorvalix {

// Main thread only.
class FolderDialog {
 public:
  // Shows the chooser at `startFolder` over `parent` and returns the folder chosen, or "" when the
  // player cancels or the dialog has been dismissed. Turns the main loop until it is answered.
  std::string run(GtkWindow* parent, const std::filesystem::path& startFolder,
                  const std::string& title);

  // The window the dialog belongs to has gone: closes it if open, and no answer counts any more.
  void dismiss();

 private:
  GtkFileChooserNative* open_ = nullptr;  // while the chooser is showing
  bool dismissed_ = false;
};

}  // namespace quorvalix
