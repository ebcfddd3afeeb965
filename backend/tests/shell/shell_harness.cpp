// Runs the real shell with a test service and a self-testing page, so the bridge is checked in the
// real web view: event order under a flood, overlapping calls, plain-text rejections, refused
// navigation. The page reports through "Report"; the exit status says whether every check passed.
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "shell/shell.hpp"

namespace quorvalix {
const AssetBundle& shellTestAssets();
}

int main() {
  using namespace quorvalix;
  ShellContext* context = nullptr;
  std::atomic<int> status{2};  // no report yet

  OperationTable service("App");
  service.add<Json>("Echo", [](const Json& value) { return value; });
  service.add<std::string>("Fail",
                           [](const std::string& text) -> Json { throw std::runtime_error(text); });
  service.add<std::int64_t>("Sleep", [](std::int64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ms;
  });
  service.add<std::string, std::int64_t>("EmitMany", [&](const std::string& name, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) context->emit(name, {i});
  });
  service.add<std::string>("SelectFolder", [&](const std::string& start) {
    return context->selectFolder(start, "Pick a folder");
  });
  // Opens the picker and has xdotool press Escape in it, the way a player cancels.
  service.add<std::string>("SelectFolderAndCancel", [&](const std::string& start) {
    std::thread([] {
      std::system(
          "for i in $(seq 50); do w=$(xdotool search --name '^Cancel me$' | head -n1);"
          " [ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" key Escape && exit;"
          " sleep 0.1; done");
    }).detach();
    return context->selectFolder(start, "Cancel me");
  });
  service.add<Json>("Report", [&](const Json& report) {
    std::cout << report.dump(2) << std::endl;
    status = report.value("ok", false) ? 0 : 1;
    context->quit();
  });

  ShellOptions options;
  options.window = {
      .title = "Shell harness", .width = 640, .height = 480, .background = {0x1B, 0x26, 0x36, 1.0}};
  options.assets = &shellTestAssets();
  options.service = &service;
  options.storageName = "quorvalix-shell-harness";
  options.onStartup = [&](ShellContext& ctx) {
    context = &ctx;
    // A page that navigated away or hung never reports: give up rather than hang the test run.
    std::thread([&ctx] {
      std::this_thread::sleep_for(std::chrono::seconds(90));
      std::cerr << "no report from the page within 90 s\n";
      ctx.quit();
    }).detach();
  };
  try {
    runShell(options);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << '\n';
    return 1;
  }
  return status;
}
