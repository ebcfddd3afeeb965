/*
 * Runs a native folder chooser in a nested main loop and returns its path. Because that loop keeps
 * handling events, dismiss() can be called while run() is still waiting; the two share the open
 * dialog's pointer and a flag that is never reset.
 */
#include "shell/gtk/folder_dialog.hpp"

namespace quorvalix {

std::string FolderDialog::run(GtkWindow* parent, const std::filesystem::path& startFolder,
                              const std::string& title) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), startFolder.c_str());
  std::string chosen;
  // Set only around the nested loop, so dismiss() never reaches a dialog already released below.
  open_ = dialog;
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
  open_ = nullptr;
  if (response == GTK_RESPONSE_ACCEPT && !dismissed_) {
    // Null when the choice has no local path; "" is then returned, as for a cancel.
    if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = path;
      g_free(path);
    }
  }
  g_object_unref(dialog);
  return chosen;
}

void FolderDialog::dismiss() {
  dismissed_ = true;
  if (open_) gtk_native_dialog_hide(GTK_NATIVE_DIALOG(open_));
}

}  // namespace quorvalix
