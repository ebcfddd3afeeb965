// The desktop shell over GTK 3 and WebKitGTK 4.1.
//
// Only what is native lives here: the window, the view, the app:// scheme, the script-message
// transport and the folder dialog. Decoding the page's messages, routing calls, the `runtime`
// service and the ordered outbox are the portable PageBridge's.
//
// Threads: GTK and WebKit are used only on the main thread. Bound calls run on the bridge's
// threads; their answers and all event emissions go through its outbox, which the main thread
// drains once per main-loop turn. Anything a worker needs from the window (the folder picker,
// quitting) is handed to the main thread with g_main_context_invoke.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/build_settings.hpp"
#include "platform/system_info.hpp"
#include "shell/acceleration.hpp"
#include "shell/languages.hpp"
#include "shell/navigation.hpp"
#include "shell/gtk/stop_signals.hpp"
#include "shell/page_bridge.hpp"
#include "shell/shell.hpp"

namespace quorvalix {

namespace {

// A DRM render node means a GPU driver; without one, GL would run on a software rasteriser.
bool hasGpuRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

WebKitHardwareAccelerationPolicy accelerationPolicy() {
  const char* requested = std::getenv("QUORVALIX_ACCELERATION");
  switch (chooseAcceleration(requested ? std::optional<std::string_view>(requested) : std::nullopt,
                             hasGpuRenderNode())) {
    case Acceleration::Always:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    case Acceleration::OnDemand:
      return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    case Acceleration::Never:
      break;
  }
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

// With software painting the window's own process draws no GL, yet GTK (asking GLX for visuals
// when it opens the display) and WebKit (opening a shared EGL display for the view) each load the
// GL driver while they set up: where software painting is chosen that is Mesa's rasteriser with
// LLVM, about 55 MiB resident for nothing. Both decide from these variables when they first touch
// GL, so they are set while the window and the view are made, and only where the player has not set
// them. The web process, started when the first page loads, needs the driver and inherits the
// environment without them. Main thread only, before the launcher has threads of its own.
class GlKeptFromSetUp {
 public:
  explicit GlKeptFromSetUp(bool keep) {
    if (!keep) return;
    hide("GDK_GL", "disable");
    hide("__EGL_VENDOR_LIBRARY_FILENAMES", "");  // no EGL vendor: WebKit's display stays closed
  }
  ~GlKeptFromSetUp() {
    for (const char* name : hidden_) unsetenv(name);
  }
  GlKeptFromSetUp(const GlKeptFromSetUp&) = delete;
  GlKeptFromSetUp& operator=(const GlKeptFromSetUp&) = delete;

 private:
  void hide(const char* name, const char* value) {
    if (std::getenv(name) != nullptr) return;
    setenv(name, value, 1);
    hidden_.push_back(name);
  }
  std::vector<const char*> hidden_;
};

constexpr const char* kMessageHandler = "quorvalix";

// Runs `work` on the main thread: at once when called there, otherwise at the next loop turn.
// Thread-safe.
void onMainThread(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

#if QUORVALIX_TEST_HOOKS
// Test builds, under --automation only: a native dialog cannot be answered through WebDriver, so a
// test may name a file in QUORVALIX_AUTOMATION_FOLDER_ANSWER whose first line is the folder
// dialog's answer: a folder path, or "cancel" (as are an empty or missing file). Without the
// variable the real dialog opens.
std::optional<std::string> automationFolderAnswer() {
  const char* file = std::getenv("QUORVALIX_AUTOMATION_FOLDER_ANSWER");
  if (file == nullptr || *file == '\0') return std::nullopt;
  std::ifstream in(file);
  std::string answer;
  std::getline(in, answer);
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer == "cancel" ? std::string() : answer;
}
#endif

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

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
    const bool written =
        gdk_pixbuf_loader_write(loader.get(), picture.data(), picture.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf) icons = g_list_append(icons, g_object_ref(pixbuf));
  }
  if (icons) {
    gtk_window_set_default_icon_list(icons);
    gtk_window_set_icon_list(window, icons);
  }
  g_list_free_full(icons, g_object_unref);
}

// The bridge's drains are scheduled from any thread; the bridge itself lives as long as the shell's
// run, and a drain that comes after the window closed finds no view and does nothing.
struct Transport {
  std::unique_ptr<PageBridge> bridge;
  WebKitWebView* view = nullptr;  // main thread only; null once the window is gone

  // Thread-safe.
  void schedule() {
    // Idle priority: the page's own redraws go first, so a flood of events never starves them.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          static_cast<Transport*>(data)->flush();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

  void flush() {
    const PageOutbox::Drained drained = bridge->drain();
    if (drained.more) schedule();
    if (drained.script.empty() || view == nullptr) return;
    webkit_web_view_evaluate_javascript(view, drained.script.c_str(),
                                        static_cast<gssize>(drained.script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
};

class GtkShell final : public ShellContext, public NativeWindow {
 public:
  explicit GtkShell(const ShellOptions& options) : options_(options) {
    transport_.bridge = std::make_unique<PageBridge>(options.service, bindRuntime(*this),
                                                     [this] { transport_.schedule(); });
  }

  void run() {
    // Also the application name WebKitWebDriver's sessions must ask for.
    g_set_prgname(options_.storageName.c_str());
    acceleration_ = accelerationPolicy();
    {
      const GlKeptFromSetUp noGl(acceleration_ == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      if (!gtk_init_check(nullptr, nullptr)) {
        throw std::runtime_error("cannot open the display: GTK could not be initialised");
      }
      createWindow();
      createView();
    }
    if (options_.onStartup) options_.onStartup(*this);
    // The usual ways to end a process close the window as its close button does, so running
    // work is stopped and cleaned up the same way.
    const StopSignals signals([this] { closeWindow(); });
    webkit_web_view_load_uri(view_, std::string(kStartPage).c_str());
    gtk_widget_show_all(window_);
    gtk_main();
    transport_.view = nullptr;
    requestStop();
    // Calls still running end once their jobs stop; one may wait for the window's thread (the
    // folder dialog), so the loop keeps turning meanwhile.
    // A bounded number of turns: the web view's own sources may stay ready for a while.
    const auto pump = [] {
      for (int turn = 0; turn < 100 && g_main_context_iteration(nullptr, FALSE); ++turn) {
      }
    };
    transport_.bridge->stopCalls(pump);
    if (options_.onClosed) options_.onClosed();
    pump();  // what the calls and jobs left for the window's thread, before the shell goes
  }

  // ShellContext ---------------------------------------------------------------------------

  void emit(std::string_view name, Json::array_t payloadValues) override {
    transport_.bridge->emit(name, std::move(payloadValues));
  }

  std::string selectFolder(const std::filesystem::path& startFolder,
                           const std::string& title) override {
    std::error_code ec;
    if (!std::filesystem::is_directory(startFolder, ec)) {
      throw std::runtime_error("the default folder does not exist: " + startFolder.string());
    }
#if QUORVALIX_TEST_HOOKS
    if (options_.allowAutomation) {
      if (auto preset = automationFolderAnswer()) return *preset;
    }
#endif
    auto chosen = std::make_shared<std::promise<std::string>>();
    auto answer = chosen->get_future();
    onMainThread([this, chosen, startFolder, title] {
      chosen->set_value(window_ ? pickFolder(startFolder, title) : std::string());
    });
    return answer.get();
  }

  void quit() override {
    onMainThread([this] { closeWindow(); });
  }

  // NativeWindow (window's thread) ---------------------------------------------------------

  void minimise() override {
    if (window_) gtk_window_iconify(GTK_WINDOW(window_));
  }

  // Throws with the system's reason when no handler takes the address.
  void openExternally(const std::string& uri) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      std::string text = error ? error->message : "cannot open " + uri;
      if (error) g_error_free(error);
      throw std::runtime_error(text);
    }
  }

  void startDrag() override {
    // The drag starts where the button went down, not where the pointer is now: the page asks only
    // after its own round trip, and a pointer already on its way would leave the window behind by
    // the distance it covered meanwhile. With the button already up there is nothing to drag.
    if (!window_ || !press_) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, press_->x, press_->y, press_->time);
    press_.reset();  // one drag per press
  }

 private:
  void notePress(const GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return;
    press_ = Press{static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time};
  }

  void createWindow() {
    const WindowOptions& w = options_.window;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
    gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), !w.frameless);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    setWindowIcons(GTK_WINDOW(window_), options_.windowIcons);
    GdkGeometry limits{};
    int hints = 0;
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
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<GtkShell*>(self)->windowDestroyed();
                     }),
                     this);
  }

  void createView() {
    const std::string data = std::string(g_get_user_data_dir()) + "/" + options_.storageName;
    const std::string cache = std::string(g_get_user_cache_dir()) + "/" + options_.storageName;
    GObjectPtr<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(storage.get()));

    std::vector<std::string> languages = preferredLanguages();
    if (!languages.empty()) {
      std::vector<const char*> list;
      for (const auto& l : languages) list.push_back(l.c_str());
      list.push_back(nullptr);
      webkit_web_context_set_preferred_languages(context_.get(), list.data());
    }

    webkit_web_context_register_uri_scheme(
        context_.get(), std::string(kAppScheme).c_str(),
        +[](WebKitURISchemeRequest* request, gpointer self) {
          static_cast<GtkShell*>(self)->serveAsset(request);
        },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security,
                                                          std::string(kAppScheme).c_str());

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    g_signal_connect(
        content.get(), "script-message-received::quorvalix",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
          static_cast<GtkShell*>(self)->receive(message);
        }),
        this);
    webkit_user_content_manager_register_script_message_handler(content.get(), kMessageHandler);

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(settings.get(), acceleration_);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);

#if QUORVALIX_TEST_HOOKS
    if (options_.allowAutomation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(
          context_.get(), "automation-started",
          G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
            static_cast<GtkShell*>(self)->automationStarted(session);
          }),
          this);
    }
#endif
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content.get(), "settings",
                                         settings.get(), "is-controlled-by-automation",
                                         options_.allowAutomation ? TRUE : FALSE, nullptr));
    transport_.view = view_;

    const Colour& c = options_.window.background;
    const GdkRGBA background{c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                             c.alpha == 0 ? 0.0 : 1.0};
    webkit_web_view_set_background_color(view_, &background);

    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                       return static_cast<GtkShell*>(self)->decidePolicy(decision, type);
                     }),
                     this);
    // The launcher has no use for the browser's menu (back, reload, inspect).
    g_signal_connect(view_, "context-menu", G_CALLBACK(+[]() -> gboolean { return TRUE; }),
                     nullptr);
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                       static_cast<GtkShell*>(self)->closeWindow();
                     }),
                     this);
    // Where the primary button last went down in the page, for a drag the page starts from it.
    g_signal_connect(view_, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                       static_cast<GtkShell*>(self)->notePress(event);
                       return FALSE;  // the page gets every press as before
                     }),
                     this);
    g_signal_connect(view_, "button-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                       if (event->button == 1) static_cast<GtkShell*>(self)->press_.reset();
                       return FALSE;
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  }

  // Assets ----------------------------------------------------------------------------------

  void serveAsset(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const Asset* asset =
        isAppPage(uri) && options_.assets ? options_.assets->find(path ? path : "") : nullptr;
    if (asset == nullptr) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The bytes live in the executable for the life of the process: no copy.
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
        asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->bytes.size())));
    const std::string mime(mimeTypeFor(asset->path));
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // No frames of any origin: a framed page would share the message handler.
    soup_message_headers_append(headers, "Content-Security-Policy",
                                "frame-src 'none'; object-src 'none'");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  // Navigation ------------------------------------------------------------------------------

  gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = target ? target : "";
    const NavigationVerdict verdict = judgeNavigation(uri);
    if (verdict == NavigationVerdict::Allow &&
        type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (verdict == NavigationVerdict::OpenExternally &&
        webkit_navigation_action_is_user_gesture(action)) {
      try {
        openExternally(uri);
      } catch (const std::exception&) {
        // A link the system cannot open: nothing to tell the page, which never asked.
      }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // Messages from the page ------------------------------------------------------------------

  void receive(WebKitJavascriptResult* message) {
    // Only our own pages may call: a page of any other origin never gets this far, but the check
    // is cheap and the stakes are the player's files.
    const char* current = webkit_web_view_get_uri(view_);
    if (current == nullptr || !isAppPage(current)) return;
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    transport_.bridge->receive(text);
    g_free(text);
  }

  // Window ----------------------------------------------------------------------------------

  std::string pickFolder(const std::filesystem::path& startFolder, const std::string& title) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(window_),
                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), startFolder.c_str());
    std::string chosen;
    dialog_ = dialog;
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
    dialog_ = nullptr;
    if (response == GTK_RESPONSE_ACCEPT && window_) {
      if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        chosen = path;
        g_free(path);
      }
    }
    g_object_unref(dialog);
    return chosen;
  }

  void closeWindow() {
    if (window_) gtk_widget_destroy(window_);
  }

  // Every way the window closes (its close button, Quit, the window manager, a signal, the
  // launcher update) comes here: the running work is asked to stop at once.
  void requestStop() {
    if (options_.onStop) options_.onStop();
  }

  void windowDestroyed() {
    window_ = nullptr;
    view_ = nullptr;
    transport_.view = nullptr;
    if (dialog_) gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog_));
    requestStop();
    // The window may go after the loop has already ended (a quit during start-up).
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  void automationStarted(WebKitAutomationSession* session) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, g_get_prgname());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                       return static_cast<GtkShell*>(self)->view_;
                     }),
                     this);
  }

  const ShellOptions& options_;
  Transport transport_;
  GtkFileChooserNative* dialog_ = nullptr;  // the folder dialog while it is open
  WebKitHardwareAccelerationPolicy acceleration_ = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  GObjectPtr<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  struct Press {
    int x, y;
    guint32 time;
  };
  std::optional<Press> press_;  // the primary button is down in the page; window's thread only
};

}  // namespace

void runShell(const ShellOptions& options) {
  GtkShell shell(options);
  shell.run();
}

}  // namespace quorvalix
