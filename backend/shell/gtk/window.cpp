/*
 * Builds a GTK window filled by a WebKit view and turns requests from the page into window
 * actions. open() makes the window, then the view packed into it; show() loads a page and reveals
 * both. Closing ends in the window's "destroy" signal, where destroyed() clears the two raw
 * pointers. minimise(), startDrag(), close() and pickFolder() test window_ before they act.
 * Presses noted in the view are what startDrag() works from.
 */
#include "shell/gtk/window.hpp"

#include <cstdio>
#include <span>
#include <vector>

#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/navigation_policy.hpp"
#include "shell/languages.hpp"

namespace quorvalix {

namespace {

// Two hex digits per channel, alpha left out: red 255, green 128, blue 0 gives "#FF8000".
std::string gtkColour(const Colour& c) {
  char text[32];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

// Gives the window, and every dialog it opens, its icon from PNG pictures in memory. A picture that
// cannot be read is skipped: it costs the icon, never the window.
void setWindowIcons(GtkWindow* window,
                    const std::vector<std::span<const unsigned char>>& pictures) {
  GList* icons = nullptr;
  for (const auto& picture : pictures) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) continue;
    // The loader has to be closed even after a failed write, as GdkPixbufLoader expects that
    // before its last reference goes. Closing also reports a picture that was cut short, so both
    // results count.
    const bool written =
        gdk_pixbuf_loader_write(loader.get(), picture.data(), picture.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    // The loader owns its pixbuf and goes at the end of this turn, so the list needs a reference
    // of its own.
    if (pixbuf) icons = g_list_append(icons, g_object_ref(pixbuf));
  }
  if (icons) {
    gtk_window_set_default_icon_list(icons);
    gtk_window_set_icon_list(window, icons);
  }
  // GTK has taken its own references by now, so the list gives up its own. An empty list is null,
  // which GLib accepts.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

void LauncherWindow::open(const ShellOptions& options,
                          WebKitHardwareAccelerationPolicy acceleration) {
  createWindow(options);
  createView(options, acceleration);
}

void LauncherWindow::show(const std::string& uri) {
  webkit_web_view_load_uri(view_, uri.c_str());
  gtk_widget_show_all(window_);
}

void LauncherWindow::minimise() {
  if (window_) gtk_window_iconify(GTK_WINDOW(window_));
}

void LauncherWindow::startDrag() {
  // The drag starts where the button went down, not where the pointer is now: the page asks only
  // after its own round trip, and a pointer already on its way would leave the window behind by
  // the distance it covered meanwhile. With the button already up there is nothing to drag.
  if (!window_ || !press_) return;
  // GTK wants root-window coordinates and the time of the press that began the drag, which is what
  // notePress() stored.
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, press_->x, press_->y, press_->time);
  press_.reset();  // one drag per press
}

void LauncherWindow::close() {
  // Destroying emits "destroy" at once, so destroyed() and its closed_ callback have run by the
  // time this returns.
  if (window_) gtk_widget_destroy(window_);
}

std::string LauncherWindow::pickFolder(const std::filesystem::path& startFolder,
                                       const std::string& title) {
  if (!window_) return {};
  return folderDialog_.run(GTK_WINDOW(window_), startFolder, title);
}

void LauncherWindow::createWindow(const ShellOptions& options) {
  const WindowOptions& w = options.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), !w.frameless);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  setWindowIcons(GTK_WINDOW(window_), options.windowIcons);
  GdkGeometry limits{};
  int hints = 0;
  // A limit counts only when both its sides are positive: 800 by 0 sets no minimum at all. The
  // bits in hints tell GTK which fields of limits to read, so fields left at zero are not taken
  // for a bound.
  if (w.minWidth > 0 && w.minHeight > 0) {
    limits.min_width = w.minWidth;
    limits.min_height = w.minHeight;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (w.maxWidth > 0 && w.maxHeight > 0) {
    limits.max_width = w.maxWidth;
    limits.max_height = w.maxHeight;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) {
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits,
                                  static_cast<GdkWindowHints>(hints));
  }
  // The window's own background, so no grey shows before the view has painted.
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  const std::string rule = "window { background-color: " + gtkColour(w.background) + "; }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  // The style context keeps its own reference, so the provider stays in force after css lets go.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The handler holds a raw pointer to this object, which must therefore stay alive until the
  // window is destroyed.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<LauncherWindow*>(self)->destroyed();
                   }),
                   this);
}

void LauncherWindow::createView(const ShellOptions& options,
                                WebKitHardwareAccelerationPolicy acceleration) {
  const std::string data = std::string(g_get_user_data_dir()) + "/" + options.storageName;
  const std::string cache = std::string(g_get_user_cache_dir()) + "/" + options.storageName;
  // A context takes its data manager only at construction, so the storage folders are settled
  // before the context is made.
  GObjectPtr<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(storage.get()));

  std::vector<std::string> languages = preferredLanguages();
  if (!languages.empty()) {
    std::vector<const char*> list;
    // These pointers borrow from languages, which must stay unchanged until WebKit has been
    // called. The null added after them marks the end of the array.
    for (const auto& l : languages) list.push_back(l.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context_.get(), list.data());
  }

  registerAppScheme(context_.get(), options.assets);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(), acceleration);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

  // The view does not exist yet, so the address of view_ is passed rather than its value.
  if (options.allowAutomation) allowWebDriver(context_.get(), &view_);
  // Context, content manager and automation flag can be set only while the view is constructed,
  // hence g_object_new with all of them; the final null ends the property list.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "user-content-manager", content.get(), "settings",
                                       settings.get(), "is-controlled-by-automation",
                                       options.allowAutomation ? TRUE : FALSE, nullptr));

  const Colour& c = options.window.background;
  // GdkRGBA channels run from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2. Alpha is all or
  // nothing: 0 stays clear, 0.5 turns opaque.
  const GdkRGBA background{c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                           c.alpha == 0 ? 0.0 : 1.0};
  webkit_web_view_set_background_color(view_, &background);

  keepOnAppPages(view_);
  // The launcher has no use for the browser's menu (back, reload, inspect).
  g_signal_connect(view_, "context-menu", G_CALLBACK(+[]() -> gboolean { return TRUE; }), nullptr);
  // WebKit emits this when the page asks to be closed, as with window.close().
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<LauncherWindow*>(self)->close();
                   }),
                   this);
  // Where the primary button last went down in the page, for a drag the page starts from it.
  g_signal_connect(view_, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     static_cast<LauncherWindow*>(self)->notePress(event);
                     return FALSE;  // the page gets every press as before
                   }),
                   this);
  g_signal_connect(view_, "button-release-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     // Releasing another button while the primary one is held leaves the press
                     // usable for a drag.
                     if (event->button == 1) static_cast<LauncherWindow*>(self)->press_.reset();
                     return FALSE;
                   }),
                   this);
  // The container takes over the new view's floating reference, so view_ owns nothing and the view
  // goes with its window.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

void LauncherWindow::notePress(const GdkEventButton* event) {
  // GTK reports a double click with an extra event of type GDK_2BUTTON_PRESS, which is ignored
  // here. Fractions of a pixel are cut off: 310.7 is kept as 310.
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return;
  press_ = Press{static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time};
}

void LauncherWindow::destroyed() {
  // Cleared before anything else, so code reached from dismiss() or closed_() already finds the
  // window gone.
  window_ = nullptr;
  view_ = nullptr;
  folderDialog_.dismiss();
  closed_();
}

}  // namespace quorvalix
