#pragma once
// A file host on loopback that serves as the real one does: the file's address redirects to a
// short-lived signed address, one range per request, an ETag and a Last-Modified; and, on a
// test's demand, misbehaves in the ways a delta update must survive. It counts the body bytes sent.
// Written on raw sockets: a server library would apply the Range itself.
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <mutex>
#include <string>

#include "tests/net/scripted_server.hpp"

namespace quorvalix {

class RangeHost {
 public:
  enum class Fault {
    none,
    wholeForRanges,  // a range asked for, the whole file sent with 200
    otherRange,      // a 206 for a part starting one byte later
    gzip,            // "Content-Encoding: gzip" on every answer
    changedTag,      // the ETag changes with every answer: a file replaced mid-way
  };

  RangeHost()
      : server_(
            [this](const std::string& head, int) { return ScriptedServer::Reply{answer(head)}; }) {}

  std::string url() const { return server_.url("/game.zip"); }
  std::string base() const { return server_.url(""); }

  void publish(std::string file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
  }
  // What GET /repos/q/game/releases answers.
  void publishReleases(std::string json) {
    std::lock_guard lock(mutex_);
    releases_ = std::move(json);
  }
  void fail(Fault fault) { fault_ = fault; }
  // Signed addresses older than the newest `valid` ones are refused with 403.
  void expireAllButNewest(int valid) { valid_ = valid; }

  // Each answer of the file waits this long first, as over a slow link.
  void delayAnswers(std::chrono::milliseconds delay) { delayMs_ = static_cast<int>(delay.count()); }

  std::uint64_t bytesSent() const { return sent_; }
  void resetCounts() { sent_ = 0; }

 private:
  static std::string reply(const std::string& status, const std::string& headers,
                           const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
  }

  std::string answer(const std::string& head) {
    std::string path = head.substr(head.find(' ') + 1);
    path = path.substr(0, path.find(' '));
    if (path.starts_with("/signed/"))
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
    std::lock_guard lock(mutex_);
    if (path == "/repos/q/game/releases")
      return reply("200 OK", "Content-Type: application/json\r\n", releases_);
    if (path == "/game.zip") {
      return reply("302 Found",
                   "Location: /signed/" + std::to_string(++signatures_) + "/game.zip\r\n", "");
    }
    int signature = 0;
    if (std::sscanf(path.c_str(), "/signed/%d/game.zip", &signature) != 1)
      return reply("404 Not Found", "", "");
    if (valid_ > 0 && signature <= signatures_ - valid_)
      return reply("403 Forbidden", "", "expired");

    ++requests_;
    const Fault fault = fault_;
    std::string headers =
        std::string("ETag: ") +
        (fault == Fault::changedTag ? "\"" + std::to_string(requests_) + "\"" : "\"a\"") +
        "\r\nLast-Modified: Wed, 16 Dec 2026 10:00:00 GMT\r\n";
    if (fault == Fault::gzip) headers += "Content-Encoding: gzip\r\n";
    std::string range;
    const auto at = head.find("\r\nRange: ");
    if (at != std::string::npos) range = head.substr(at + 9, head.find("\r\n", at + 2) - at - 9);
    unsigned long long a = 0, b = 0;
    std::size_t first = 0, last = file_.size() - 1;
    bool partial = false;
    if (range.find(',') == std::string::npos &&
        std::sscanf(range.c_str(), "bytes=%llu-%llu", &a, &b) == 2) {
      first = a, last = std::min<std::size_t>(b, file_.size() - 1), partial = true;
    } else if (range.find(',') == std::string::npos &&
               std::sscanf(range.c_str(), "bytes=%llu-", &a) == 1 && range.back() == '-' &&
               a < file_.size()) {
      first = a, partial = true;
    } else if (std::sscanf(range.c_str(), "bytes=-%llu", &a) == 1) {
      first = file_.size() - std::min<std::size_t>(a, file_.size()), partial = true;
    }
    if (!partial || fault == Fault::wholeForRanges) {
      sent_ += file_.size();
      return reply("200 OK", headers, file_);
    }
    if (fault == Fault::otherRange && first < last) ++first;
    headers += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
               std::to_string(file_.size()) + "\r\n";
    sent_ += last - first + 1;
    return reply("206 Partial Content", headers, file_.substr(first, last - first + 1));
  }

  std::mutex mutex_;
  std::string file_;
  std::string releases_ = "[]";
  std::atomic<Fault> fault_{Fault::none};
  int signatures_ = 0;
  int requests_ = 0;
  std::atomic<int> valid_{0};
  std::atomic<int> delayMs_{0};
  std::atomic<std::uint64_t> sent_{0};
  ScriptedServer server_;  // last: stopped first, while what it answers from is still there
};

}  // namespace quorvalix
