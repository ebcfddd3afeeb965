#pragma once
#include <filesystem>
#include <string>

#include "bridge/events.hpp"

namespace quorvalix {

// What the back end may ask of the desktop shell once it runs: events to the page, the folder
// picker and quitting. The shell hands one to the start-up hook.
class ShellContext : public EventSink {
 public:
  // Thread-safe. Shows the system's modal folder picker starting in `startFolder` and blocks the
  // calling thread until it closes. Returns the chosen folder, or "" when cancelled. Throws when
  // `startFolder` does not exist. Must not be called from the window's thread.
  virtual std::string selectFolder(const std::filesystem::path& startFolder,
                                   const std::string& title) = 0;
  // Thread-safe. Closes the window, which ends the shell's run.
  virtual void quit() = 0;
};

}  // namespace quorvalix
