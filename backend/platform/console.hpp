#pragma once
// What a program run from a terminal needs of the system: whether a standard stream is a terminal,
// writes to a closed pipe that fail instead of ending the process, and Ctrl-C with the other
// requests to end turned into an ordinary call.
#include <functional>
#include <memory>

namespace quorvalix::platform {

enum class StandardStream { input, output, error };

// Whether `stream` is an interactive terminal (a console on Windows), not a file or a pipe.
// Thread-safe.
bool isTerminal(StandardStream stream);

// From now on a write to a pipe or socket whose reader has gone fails as any other write does
// (`quorvalix install | head -1`), instead of ending the process on the spot (SIGPIPE), so that
// the program can stop its work and clean up. Process-wide and for good; call it at the start of
// the program, on the main thread, before other threads start. Windows has no such signal: there
// it does nothing.
void letClosedPipesFailWrites();

// While it lives, Ctrl-C and the system's requests to end the process (SIGINT, SIGTERM and SIGHUP;
// the console's Ctrl-C, Ctrl-Break and close events on Windows) call `onInterrupt` on a thread of
// its own, never inside a signal handler, so it may do anything. Only the first one: a second
// request ends the process the system's default way, for when a stop takes too long. One watch
// at a time per process; make it on the main thread before other threads start.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> onInterrupt);
  // Puts the system's handling back; a request that arrives afterwards is the system's.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvalix::platform
