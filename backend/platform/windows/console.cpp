#include "platform/console.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

bool isTerminal(StandardStream stream) {
  const DWORD which = stream == StandardStream::input    ? STD_INPUT_HANDLE
                      : stream == StandardStream::output ? STD_OUTPUT_HANDLE
                                                         : STD_ERROR_HANDLE;
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;  // fails for files and pipes
}

// A write to a closed pipe fails with ERROR_NO_DATA on Windows; no signal ends the process.
void letClosedPipesFailWrites() {}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(windows::narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

UINT consoleCodePage = 0;

void restoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

void useUtf8StandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Only a console has a code page; the player's console gets its own back at exit.
  if (isTerminal(StandardStream::output) || isTerminal(StandardStream::error)) {
    const UINT previous = GetConsoleOutputCP();
    if (previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      consoleCodePage = previous;
      std::atexit(restoreConsoleCodePage);
    }
  }
}

namespace {

// The console calls its handlers on a thread of its own, so the call is made right there.
std::mutex watchMutex;
std::function<void()>* watchCall = nullptr;
std::atomic<bool> interrupted{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // A second request is left to the next handler, the system's, which ends the process.
  if (interrupted.exchange(true)) return FALSE;
  std::lock_guard lock(watchMutex);
  if (watchCall) (*watchCall)();
  return TRUE;
}

}  // namespace

struct InterruptWatch::State {
  std::function<void()> call;
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : state_(std::make_unique<State>(State{std::move(onInterrupt)})) {
  {
    std::lock_guard lock(watchMutex);
    watchCall = &state_->call;
    interrupted = false;
  }
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  std::lock_guard lock(watchMutex);
  watchCall = nullptr;
}

}  // namespace quorvalix::platform
