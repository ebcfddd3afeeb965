#pragma once
// A real HTTP server on 127.0.0.1, on a thread of its own, for the tests of the network code.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvalix {

class LoopbackServer {
 public:
  struct Seen {
    std::string path;
    std::string accept;
    std::string userAgent;
  };

  LoopbackServer() {
    // Recorded before routing, so a request is on the list before its answer goes out.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex_);
      seen_.push_back({request.path, request.get_header_value("Accept"),
                       request.get_header_value("User-Agent")});
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Register handlers before the first request.
  httplib::Server& routes() { return server_; }

  // Answers GET `path` with `status` and `body`.
  void answer(const std::string& path, int status, std::string body,
              const std::string& type = "application/json") {
    server_.Get(path, [status, body = std::move(body), type](const httplib::Request&,
                                                             httplib::Response& response) {
      response.status = status;
      response.set_content(body, type);
    });
  }

  // Answers GET `path` with a body announced as 1 GiB and sent 4 KiB at a time, 50 times a
  // second, until the client goes: a download that is still running whenever a test looks.
  void answerEndlessly(const std::string& path) {
    server_.Get(path, [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(1 << 30, "application/octet-stream",
                                    [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                      static const std::string block(4096, 'x');
                                      return sink.write(block.data(), block.size());
                                    });
    });
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

}  // namespace quorvalix
