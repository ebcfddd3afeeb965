#include "platform/console.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include "platform/posix/os_error.hpp"

namespace quorvalix::platform {

bool isTerminal(StandardStream stream) {
  const int fd = stream == StandardStream::input    ? STDIN_FILENO
                 : stream == StandardStream::output ? STDOUT_FILENO
                                                    : STDERR_FILENO;
  return ::isatty(fd) == 1;
}

void letClosedPipesFailWrites() {
  // An ignored signal stays ignored across exec: startProcess puts it back for what it starts.
  ::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

// The system's text is UTF-8 and its line end "\n" already.
void useUtf8StandardStreams() {}

namespace {

constexpr std::array kInterrupts{SIGINT, SIGTERM, SIGHUP};
constexpr char kInterrupted = 'i';
constexpr char kWatchEnds = 'q';

// The write end of the watch's pipe, for the handler. A handler may do no more than this.
volatile sig_atomic_t interruptPipe = -1;

void onSignal(int) {
  const int saved = errno;
  const char byte = kInterrupted;
  [[maybe_unused]] const ssize_t written = ::write(interruptPipe, &byte, 1);
  errno = saved;
}

}  // namespace

// The handler only writes a byte to a pipe; a thread of the watch's reads it and makes the call.
struct InterruptWatch::State {
  std::array<int, 2> pipe{-1, -1};
  std::array<struct sigaction, kInterrupts.size()> previous{};
  std::thread reader;
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : state_(std::make_unique<State>()) {
  if (::pipe2(state_->pipe.data(), O_CLOEXEC) != 0) throwErrno("pipe");
  interruptPipe = state_->pipe[1];
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Back to the default at once: a second Ctrl-C ends a stop that takes too long.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    ::sigaction(kInterrupts[i], &action, &state_->previous[i]);
  }
  state_->reader = std::thread([fd = state_->pipe[0], onInterrupt = std::move(onInterrupt)] {
    bool called = false;
    for (;;) {
      char byte = 0;
      const ssize_t got = ::read(fd, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || byte == kWatchEnds) return;
      if (!called) {
        called = true;
        onInterrupt();
      }
    }
  });
}

InterruptWatch::~InterruptWatch() {
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    ::sigaction(kInterrupts[i], &state_->previous[i], nullptr);
  }
  const char byte = kWatchEnds;
  [[maybe_unused]] const ssize_t written = ::write(state_->pipe[1], &byte, 1);
  state_->reader.join();
  interruptPipe = -1;
  ::close(state_->pipe[0]);
  ::close(state_->pipe[1]);
}

}  // namespace quorvalix::platform
