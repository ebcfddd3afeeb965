#pragma once
// A shell context for tests: records every event and quit request, and answers the folder picker
// with a preset folder. Thread-safe, like the real one.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/shell_context.hpp"

namespace quorvalix {

class RecordingContext final : public ShellContext {
 public:
  struct Event {
    std::string name;
    Json::array_t values;
  };

  void emit(std::string_view name, Json::array_t payloadValues) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), std::move(payloadValues)});
    changed_.notify_all();
  }

  std::string selectFolder(const std::filesystem::path& startFolder,
                           const std::string& title) override {
    std::lock_guard lock(mutex_);
    pickerCalls_.push_back({startFolder, title});
    return pickerAnswer_;
  }

  void quit() override {
    std::lock_guard lock(mutex_);
    ++quitRequests_;
    changed_.notify_all();
  }

  // What the folder picker answers ("" is a cancel).
  void answerPickerWith(std::string folder) {
    std::lock_guard lock(mutex_);
    pickerAnswer_ = std::move(folder);
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The payloads of the events called `name`, in emission order.
  std::vector<Json::array_t> eventsNamed(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<Json::array_t> found;
    for (const auto& e : events_) {
      if (e.name == name) found.push_back(e.values);
    }
    return found;
  }
  std::vector<std::pair<std::filesystem::path, std::string>> pickerCalls() const {
    std::lock_guard lock(mutex_);
    return pickerCalls_;
  }
  int quitRequests() const {
    std::lock_guard lock(mutex_);
    return quitRequests_;
  }

  // Waits until at least `count` events called `name` arrived; false when `limit` passed first.
  bool waitForEvents(std::string_view name, std::size_t count,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      std::size_t seen = 0;
      for (const auto& e : events_) seen += e.name == name;
      return seen >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::pair<std::filesystem::path, std::string>> pickerCalls_;
  std::string pickerAnswer_;
  int quitRequests_ = 0;
};

}  // namespace quorvalix
