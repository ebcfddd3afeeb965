#pragma once
// What a program run from a terminal needs of the system: whether a standard stream is a terminal,
// writes to a closed pipe that fail instead of ending the process, and Ctrl-C with the other
// requests to end turned into an ordinary call.
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The program's arguments in UTF-8, the back end's encoding. On Windows they are read from the
// system's wide command line, since `argv` holds them in the ANSI code page, which loses every
// character it cannot show (a folder named "Zoë" on a Greek system); elsewhere `argv` is UTF-8 as
// it is. The first is the program.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Standard output and error as the back end writes them: UTF-8 with "\n" line ends, the same bytes
// in a pipe or a file on every system. On Windows that means no "\r\n" translation, and a console
// shown UTF-8 (its output code page, put back when the process exits). Process-wide; call it at the
// start of the program, before anything is written.
void useUtf8StandardStreams();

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
