// The demo game of the local release service: the Quorvalix.exe of its game archives. It opens a
// small window showing the release it belongs to (Data/release.txt beside it) and the options it
// read from .gameopts, sized by the "scale" option as the real game is, and runs until the window
// is closed, its Quit button is pressed or it gets SIGTERM/SIGINT. Without a display it still runs
// until stopped, so the launcher's process control can be shown on any machine.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path ownFolder() {
  std::error_code failed;
  const fs::path self = fs::read_symlink("/proc/self/exe", failed);
  return failed ? fs::current_path() : self.parent_path();
}

std::string firstLine(const fs::path& file, const std::string& fallback) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return fallback;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line.empty() ? fallback : line;
}

// The options as the launcher writes them: "--key=value" lines.
std::map<std::string, std::string> readOptions(const fs::path& file) {
  std::map<std::string, std::string> options;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with("--")) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    options[line.substr(2, equals - 2)] = line.substr(equals + 1);
  }
  return options;
}

int scaleOf(const std::map<std::string, std::string>& options) {
  const auto found = options.find("scale");
  if (found == options.end()) return 1;
  try {
    const int scale = std::stoi(found->second);
    return scale >= 1 && scale <= 4 ? scale : 1;
  } catch (const std::exception&) {
    return 1;
  }
}

gboolean quitOnSignal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = ownFolder();
  const std::string version = firstLine(folder / "Data" / "release.txt", "unknown");
  const auto options = readOptions(folder / ".gameopts");

  if (!gtk_init_check(&argc, &argv)) {
    // No display: wait for the stop like the windowed game does.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    int received = 0;
    sigwait(&stops, &received);
    return 0;
  }
  g_unix_signal_add(SIGTERM, quitOnSignal, nullptr);
  g_unix_signal_add(SIGINT, quitOnSignal, nullptr);

  const std::string title = "Quorvalix " + version;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  const int scale = scaleOf(options);
  gtk_window_set_default_size(GTK_WINDOW(window), 320 * scale, 240 * scale);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 16);
  GtkWidget* heading = gtk_label_new(nullptr);
  gchar* markup =
      g_markup_printf_escaped("<big><b>Quorvalix</b></big>\nversion %s", version.c_str());
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);

  std::ostringstream shown;
  shown << "Options (.gameopts):\n";
  if (options.empty()) shown << "  none\n";
  for (const auto& [key, value] : options) shown << "  " << key << " = " << value << "\n";
  GtkWidget* list = gtk_label_new(shown.str().c_str());
  gtk_label_set_xalign(GTK_LABEL(list), 0);
  gtk_box_pack_start(GTK_BOX(box), list, TRUE, TRUE, 0);

  GtkWidget* quit = gtk_button_new_with_label("Quit");
  g_signal_connect(quit, "clicked", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_box_pack_end(GTK_BOX(box), quit, FALSE, FALSE, 0);

  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
