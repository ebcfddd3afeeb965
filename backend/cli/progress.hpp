#pragma once
// How the command line shows the events of long work: one line redrawn in place on a terminal,
// plain lines otherwise, or the page's own event records as JSON.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "bridge/shell_context.hpp"

namespace quorvalix::cli {

enum class OutputMode { terminal, lines, json };

// What is known of one stage of work when it is shown: its name, percent, and when it started.
struct StageProgress {
  std::string stage;
  std::int64_t percent = 0;
  std::chrono::steady_clock::duration elapsed{};  // since the stage's first event
  std::int64_t totalBytes = -1;                   // the file's size for a transfer, else -1
  std::string detail;                             // e.g. the file being moved
};

// "downloading  42%  3.1 MB/s  12 s left": the rate only where the stage moves a known number of
// bytes, the time left once a percent and a second have passed.
std::string formatProgress(const StageProgress& progress);

// The command line's shell context: events go to `out` as `mode` says; there is no window, so the
// folder dialog refuses and quitting only notes the request. Thread-safe.
class ConsoleContext final : public ShellContext {
 public:
  ConsoleContext(std::ostream& out, OutputMode mode) : out_(out), mode_(mode) {}

  // The size of the file the next "downloading" stage transfers, for its rate.
  void expectDownloadOf(std::int64_t bytes);

  void emit(std::string_view name, Json::array_t payloadValues) override;
  std::string selectFolder(const std::filesystem::path& startFolder,
                           const std::string& title) override;
  void quit() override {}

  // Ends a line redrawn in place, so that what follows starts on a line of its own.
  void finishLine();

  // `call` runs once, on the writing thread and outside the context's lock, when a write to `out`
  // fails (its reader closed the pipe, the disk is full): nobody sees the work any more, so the
  // program stops it. Thread-safe.
  void onWriteFailure(std::function<void()> call);
  // Whether a write to `out` has failed. Thread-safe.
  bool writeFailed() const { return writeFailed_; }

 private:
  // Each returns whether its write was the first to fail.
  bool show(StageProgress progress);
  bool finishLineLocked();
  bool checkWritten();
  void reportWriteFailure();

  std::mutex mutex_;
  std::ostream& out_;
  const OutputMode mode_;
  std::int64_t downloadBytes_ = -1;
  std::string lastEvent_;  // JSON mode: the last record written, so repeats are written once
  std::string stage_;
  std::int64_t percent_ = -1;
  std::chrono::steady_clock::time_point stageStart_{};
  std::chrono::steady_clock::time_point lastDraw_{};
  std::size_t drawnWidth_ = 0;  // terminal mode: the line on screen, 0 when none
  std::function<void()> onWriteFailure_;
  std::atomic<bool> writeFailed_{false};
};

// What a launch says while it makes the Wine prefix, which the first launch does.
inline constexpr std::string_view kPreparingLayerText =
    "preparing Wine for the first launch, this can take a minute";

inline constexpr std::string_view kNoFolderDialog =
    "the command line has no folder dialog: name the folder instead";

}  // namespace quorvalix::cli
