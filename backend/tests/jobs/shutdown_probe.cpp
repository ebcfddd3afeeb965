// A launcher without its window, for the shutdown tests: runs one bound operation of App as the
// shell would, with the shell's handling of SIGTERM, SIGINT and SIGHUP, and prints each event and
// the answer as one line on standard output. Exits once the operation answered and every job
// ended.
// Usage: shutdown_probe <api base> <operation> [string argument]
#include <glib.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/bindings.hpp"
#include "shell/gtk/stop_signals.hpp"

namespace {

using namespace quorvalix;

class PrintingContext final : public ShellContext {
 public:
  void emit(std::string_view name, Json::array_t payloadValues) override {
    print("event " + std::string(name) + " " + Json(std::move(payloadValues)).dump());
  }
  std::string selectFolder(const std::filesystem::path&, const std::string&) override { return ""; }
  void quit() override { print("quit"); }

  void print(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::cout << line << std::endl;  // flushed: the test reads line by line
  }

 private:
  std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: shutdown_probe <api base> <operation> [string argument]\n";
    return 2;
  }
  LauncherUpdateServices updates = LauncherUpdateServices::system();
  updates.startProcess = [](const platform::ProcessStart&) {};  // never replaces anything here
  App app("1.0.4", FeedSettings{argv[1], "q/game", "q/launcher"}, updates);
  PrintingContext ctx;
  app.startup(ctx);
  const OperationTable table = bindApp(app);
  Json args = Json::array();
  if (argc > 3) args.push_back(argv[3]);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const StopSignals signals([&app, loop] {
    app.requestStop();
    g_main_loop_quit(loop);
  });
  std::thread call([&] {
    const CallOutcome outcome = table.call(argv[2], args);
    ctx.print(std::string("answer ") + (outcome.ok ? "ok " : "error ") + outcome.value.dump());
    g_idle_add(
        +[](gpointer l) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
  });
  g_main_loop_run(loop);
  app.shutdown();
  call.join();
  g_main_loop_unref(loop);
  return 0;
}
