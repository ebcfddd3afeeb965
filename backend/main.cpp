// Process entry: the second half of a self-update when asked for, otherwise the launcher window.
#include <iostream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/application_icons.hpp"
#include "app/bindings.hpp"
#include "app/embedded_frontend.hpp"
#include "app/loopback_feed.hpp"
#include "core/build_settings.hpp"
#include "core/launcher_version.hpp"
#include "selfupdate/apply.hpp"
#include "shell/shell.hpp"

namespace {

// Read once, before main runs; only read afterwards.
const std::string kLauncherVersion =
    quorvalix::parseLauncherVersion(quorvalix::launcherAssetsManifest());

#if QUORVALIX_TEST_HOOKS
// Test builds only: lets WebKitWebDriver drive the window. Not an option for players.
constexpr std::string_view kAutomationSwitch = "--automation";
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvalix;
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  if (const auto target = updateApplyTarget(arguments)) {
    applyLauncherUpdate(*target);
    return 0;
  }

#if QUORVALIX_TEST_HOOKS
  const bool automation = !arguments.empty() && arguments[0] == kAutomationSwitch;
#else
  const bool automation = false;  // release builds ignore every argument
#endif
  App app(kLauncherVersion, feedSettingsForRun(automation));
  const OperationTable service = bindApp(app);

  ShellOptions options;
  options.window = {
      .title = "Quorvalix Launcher",
      .width = 1280,
      .height = 720,
      .minWidth = 1280,
      .minHeight = 720,
      .maxWidth = 1280,
      .maxHeight = 720,
      .resizable = false,
      .frameless = true,
      .background = {0x1B, 0x26, 0x36, 1.0},
  };
  for (const Asset& picture : applicationIcons().all()) {
    options.windowIcons.push_back(picture.bytes);
  }
  options.assets = &launcherAssets();
  options.onStartup = [&app](ShellContext& ctx) { app.startup(ctx); };
  options.onStop = [&app] { app.requestStop(); };
  options.onClosed = [&app] { app.shutdown(); };
  options.service = &service;
  options.allowAutomation = automation;

  try {
    runShell(options);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
  }
  return 0;
}
