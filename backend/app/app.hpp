#pragma once
#include <string>

#include "bridge/shell_context.hpp"

namespace quorvalix {

// The service the page talks to. Each bound operation delegates to its subsystem's module; App
// itself keeps nothing between calls but the shell's context.
class App {
 public:
  explicit App(std::string launcherVersion) : launcherVersion_(std::move(launcherVersion)) {}

  // The start-up hook: called once by the shell on the window's thread, before any bound call.
  void startup(ShellContext& ctx) { ctx_ = &ctx; }

  // Bound operations. Thread-safe: each call runs on a thread of its own.
  std::string GetLauncherVersion() const { return launcherVersion_; }

 private:
  ShellContext* ctx_ = nullptr;
  const std::string launcherVersion_;
};

}  // namespace quorvalix
