#include "platform/file_manager.hpp"

#include <gio/gio.h>

#include <stdexcept>
#include <string>

namespace quorvalix::platform {

void openInFileManager(const std::filesystem::path& folder) {
  // The desktop's default handler for folders, as the file manager the user chose.
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, &error);
  if (uri != nullptr && g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    g_free(uri);
    return;
  }
  g_free(uri);
  const std::string text = error ? error->message : "cannot open " + folder.string();
  if (error) g_error_free(error);
  throw std::runtime_error(text);
}

}  // namespace quorvalix::platform
