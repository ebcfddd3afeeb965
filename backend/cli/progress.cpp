/*
 * Turns the events of long work into console output. An event arrives in emit, which writes it as
 * a JSON record, prints a fixed line, or reduces it to a StageProgress that show times, thins out
 * and draws. One mutex guards the drawing state and the writes. Each write is flushed and checked
 * under that lock, and the first failure is handed back as a bool, so that the callback runs only
 * after the lock is released.
 */
#include "cli/progress.hpp"

#include <cstdio>
#include <stdexcept>

#include "core/byte_size.hpp"
#include "core/text.hpp"
#include "game/compatibility.hpp"
#include "install/events.hpp"

namespace quorvalix::cli {

namespace {

using namespace std::chrono;

std::string rateText(double bytesPerSecond) { return byteSizeText(bytesPerSecond) + "/s"; }

// 42 gives "42 s", 75 gives "1:15" and 3725 gives "1:02:05".
std::string durationText(std::int64_t seconds) {
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string formatProgress(const StageProgress& p) {
  char head[64];
  // The stage is padded to 12 characters so that the percentages line up from stage to stage;
  // snprintf cuts a name too long for the buffer.
  std::snprintf(head, sizeof head, "%-12s %3lld%%", p.stage.c_str(),
                static_cast<long long>(p.percent));
  std::string line = head;
  const double seconds = duration<double>(p.elapsed).count();
  // The bytes done are estimated from the whole percent: 200,000,000 bytes at 25% after 10 s give
  // 5,000,000 bytes per second.
  if (p.totalBytes > 0 && seconds > 0 && p.percent > 0) {
    line += "  " + rateText(static_cast<double>(p.totalBytes) * p.percent / 100 / seconds);
  }
  if (p.percent > 0 && p.percent < 100 && seconds >= 1) {
    // Assumes the rest goes at the average pace so far: 10 s for 25% leaves 10 * 75 / 25 = 30 s.
    // The check for a percent above 0 also keeps this from dividing by zero.
    const double left = seconds * static_cast<double>(100 - p.percent) / p.percent;
    line += "  " + durationText(static_cast<std::int64_t>(left + 0.5)) + " left";
  }
  if (!p.detail.empty()) line += "  " + p.detail;
  return line;
}

// The size stays in force for later "downloading" stages until another call or a download plan
// event replaces it.
void ConsoleContext::expectDownloadOf(std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  downloadBytes_ = bytes;
}

void ConsoleContext::emit(std::string_view name, Json::array_t payloadValues) {
  if (mode_ == OutputMode::json) {
    // The record the page receives; a progress event repeated unchanged (one per block read) is
    // written once.
    std::string record = eventEnvelope(name, std::move(payloadValues)).dump();
    bool failed = false;
    {
      std::lock_guard lock(mutex_);
      // Compares with the last record only, so the same record is written again once a different
      // one has come between.
      if (record == lastEvent_) return;
      out_ << record << std::endl;
      lastEvent_ = std::move(record);
      failed = checkWritten();
    }
    if (failed) reportWriteFailure();
    return;
  }
  if (name == kGamePreparingEvent) {
    bool failed = false;
    {
      std::lock_guard lock(mutex_);
      failed = finishLineLocked();
      out_ << kPreparingLayerText << std::endl;
      // checkWritten reports only the first failure, so when finishLineLocked already returned
      // true this call returns false; `|| failed` keeps the earlier result.
      failed = checkWritten() || failed;
    }
    if (failed) reportWriteFailure();
    return;
  }
  // Only the first value is read. front() on an empty array is undefined, so an event without
  // values becomes a null payload.
  const Json payload = payloadValues.empty() ? Json() : payloadValues.front();
  if (name == kDownloadPlanEvent) {
    // The rate counts what is fetched; a delta says how little that is.
    const auto plan = recordFromJson<DownloadPlan>(payload);
    bool failed = false;
    {
      std::lock_guard lock(mutex_);
      // Set under the lock because show reads it there for the rate; the plan has to come before
      // the progress events it applies to.
      downloadBytes_ = plan.fetchBytes;
      if (plan.delta) {
        failed = finishLineLocked();
        out_ << "delta: " << byteSizeText(static_cast<double>(plan.fetchBytes)) << " of "
             << byteSizeText(static_cast<double>(plan.archiveBytes)) << std::endl;
        failed = checkWritten() || failed;
      }
    }
    if (failed) reportWriteFailure();
    return;
  }
  StageProgress progress;
  if (name == kDownloadProgressEvent) {
    const auto download = recordFromJson<DownloadProgress>(payload);
    progress.stage = download.stage;
    progress.percent = download.percent;
  } else if (name == kVerifyProgressEvent) {
    const auto verify = recordFromJson<VerifyProgress>(payload);
    progress.stage = verify.stage;
    progress.percent = verify.percent;
  } else if (name == kMigrationProgressEvent) {
    const auto move = recordFromJson<MigrationProgress>(payload);
    progress.stage = "moving";
    progress.percent = move.percent;
    progress.detail = std::to_string(move.current) + "/" + std::to_string(move.total) + " files";
  } else {
    return;  // nothing to draw for the others (the game's exit)
  }
  if (show(std::move(progress))) reportWriteFailure();
}

// A stage is recognised by its name, and its clock starts at its first event here. That first
// event therefore has an elapsed time of zero and shows neither rate nor time left.
bool ConsoleContext::show(StageProgress progress) {
  std::lock_guard lock(mutex_);
  const auto now = steady_clock::now();
  const bool newStage = progress.stage != stage_;
  bool failed = false;
  if (newStage) {
    failed = finishLineLocked();
    stage_ = progress.stage;
    stageStart_ = now;
    // No real percent equals -1, so a stage's first event counts as movement even at 0%.
    percent_ = -1;
  }
  const bool moved = progress.percent != percent_;
  if (mode_ == OutputMode::lines) {
    // One line per stage and per tenth of the way, which a log can hold.
    if (!newStage && progress.percent / 10 == percent_ / 10 && progress.percent != 100) {
      // Remembers the last percent seen, not the last one printed: after 40, the values 41 to 49
      // are silent and 50 prints, while a jump from 38 to 52 prints one line.
      percent_ = progress.percent;
      return failed;
    }
    // Only a repeated 100 gets this far unmoved, and it must not print a second line.
    if (!moved && !newStage) return failed;
  } else if (!moved && now - lastDraw_ < milliseconds(200)) {
    return failed;  // the rate and time left change at every block: redrawn a few times a second
  }
  percent_ = progress.percent;
  lastDraw_ = now;
  progress.elapsed = now - stageStart_;
  // Other stages keep a total of -1, for which formatProgress leaves the rate out.
  if (stage_ == "downloading") progress.totalBytes = downloadBytes_;
  const std::string line = formatProgress(progress);
  if (mode_ == OutputMode::lines) {
    out_ << line << std::endl;
    return checkWritten() || failed;
  }
  // Padded over what was drawn before, so a shorter line leaves nothing of the longer one.
  out_ << '\r' << line;
  // After a line of 60 bytes, one of 52 gets 8 spaces. The width stays at the largest drawn until
  // the line is finished.
  if (line.size() < drawnWidth_) out_ << std::string(drawnWidth_ - line.size(), ' ');
  out_ << std::flush;
  drawnWidth_ = std::max(line.size(), drawnWidth_);
  return checkWritten() || failed;
}

void ConsoleContext::finishLine() {
  bool failed = false;
  {
    std::lock_guard lock(mutex_);
    failed = finishLineLocked();
  }
  if (failed) reportWriteFailure();
}

bool ConsoleContext::finishLineLocked() {
  // The width is above zero only in terminal mode with a line on screen, so this does nothing in
  // the other modes or when called twice.
  if (drawnWidth_ == 0) return false;
  out_ << '\n' << std::flush;
  drawnWidth_ = 0;
  return checkWritten();
}

// Set this before the work starts: a failure is reported once, so a callback set after it does not
// run, and only writeFailed still tells.
void ConsoleContext::onWriteFailure(std::function<void()> call) {
  std::lock_guard lock(mutex_);
  onWriteFailure_ = std::move(call);
}

// Called with the lock held, after a write that was flushed; a stream that failed stays failed.
bool ConsoleContext::checkWritten() {
  if (out_.good()) return false;
  // exchange returns the old value, so a single caller gets true even though later writes find the
  // stream failed too.
  return !writeFailed_.exchange(true);
}

// Outside the lock: stopping the work may make it emit once more.
void ConsoleContext::reportWriteFailure() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so that onWriteFailure may replace the member while the copy runs.
    call = onWriteFailure_;
  }
  if (call) call();
}

std::string ConsoleContext::selectFolder(const std::filesystem::path&, const std::string&) {
  throw std::runtime_error(std::string(kNoFolderDialog));
}

}  // namespace quorvalix::cli
