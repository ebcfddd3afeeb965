#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "jobs/job_runner.hpp"

namespace quorvalix::net {

namespace {

void initialiseCurlOnce() {
  // A local static's initialisation runs once even when threads race to it.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) throw std::runtime_error(curl_easy_strerror(initialised));
}

const std::string& clientName() {
  static const std::string name =
      std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return name;
}

// The final answer's status, announced length and headers; known once its headers are in.
HttpResponse headOf(CURL* handle) {
  HttpResponse response;
  curl_off_t length = -1;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  response.contentLength = length;
  const char* url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
    response.finalUrl = url;
  // Request -1: the last answer, the one after any redirects.
  for (curl_header* header = nullptr;
       (header = curl_easy_nextheader(handle, CURLH_HEADER, -1, header)) != nullptr;) {
    response.headers.emplace_back(header->name, header->value);
  }
  return response;
}

// Holds the body back to its average rate. libcurl's own limit (CURLOPT_MAX_RECV_SPEED_LARGE)
// only starts counting after its first read and counts afresh every three seconds, each time
// letting through at once what the connection has buffered: 1.5 MB at 1 MB/s arrived in 11 ms
// here. Waiting in the write callback holds libcurl's reads back, and the sender with them.
class Pacer {
 public:
  Pacer(std::int64_t maxBytesPerSecond, const std::stop_token& stop)
      : limit_(maxBytesPerSecond), stop_(stop) {}

  // Called with every piece of the body as it arrives; returns once the bytes so far are due.
  void received(std::size_t bytes) {
    if (limit_ <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (bytes_ == 0) started_ = now;
    bytes_ += static_cast<std::int64_t>(bytes);
    const auto due = started_ + std::chrono::microseconds(bytes_ / limit_ * 1'000'000 +
                                                          bytes_ % limit_ * 1'000'000 / limit_);
    if (due <= now) return;
    // A stop request ends the wait; the transfer callback then aborts the transfer.
    sleepUntilUnlessStopped(stop_, due);
  }

 private:
  const std::int64_t limit_;
  const std::stop_token& stop_;
  std::chrono::steady_clock::time_point started_{};
  std::int64_t bytes_ = 0;
};

struct Transfer {
  CURL* handle;
  const BodySink& sink;
  Pacer pacer;
  std::optional<HttpResponse> head{};
  std::exception_ptr failure{};
  std::string pending{};  // received, not yet handed to the sink; never more than kMaxBlock

  void flush() {
    if (pending.empty()) return;
    sink(*head, pending);
    pending.clear();
  }
};

// libcurl hands over the body in pieces of at most CURL_MAX_WRITE_SIZE (16 KiB), cut from
// receives of any length. They are gathered into whole blocks of kMaxBlock (only the last one is
// shorter), so that a download writes its file in a quarter of the system calls, each at an
// offset that is a multiple of the block, and reports progress once per block. A block waits for
// at most 64 KiB of the body; what has arrived is handed over when the transfer ends, however.
std::size_t onBody(char* data, std::size_t itemSize, std::size_t count, void* opaque) {
  const std::size_t size = itemSize * count;
  auto& transfer = *static_cast<Transfer*>(opaque);
  try {
    if (!transfer.head) transfer.head = headOf(transfer.handle);
    std::string_view rest(data, size);
    while (!rest.empty()) {
      if (transfer.pending.empty() && rest.size() >= kMaxBlock) {
        transfer.sink(*transfer.head, rest.substr(0, kMaxBlock));  // a whole block needs no copy
        rest.remove_prefix(kMaxBlock);
        continue;
      }
      const std::size_t taken = std::min(rest.size(), kMaxBlock - transfer.pending.size());
      transfer.pending.append(rest.substr(0, taken));
      rest.remove_prefix(taken);
      if (transfer.pending.size() == kMaxBlock) transfer.flush();
    }
    transfer.pacer.received(size);
    return size;
  } catch (...) {
    transfer.failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

bool isConnectionBroken(CURLcode result) {
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

// libcurl calls this during the transfer, and about once a second while it waits for data.
int onTransferInfo(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(opaque)->stop_requested() ? 1 : 0;
}

}  // namespace

HttpResponse httpGet(const HttpRequest& request, const BodySink& sink) {
  initialiseCurlOnce();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                                   &curl_easy_cleanup);
  if (!handle) throw std::runtime_error("curl_easy_init failed");
  curl_slist* headerList = nullptr;
  for (const std::string& header : request.headers) {
    curl_slist* grown = curl_slist_append(headerList, header.c_str());
    if (!grown) {
      curl_slist_free_all(headerList);
      throw std::bad_alloc();
    }
    headerList = grown;
  }
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(headerList,
                                                                            &curl_slist_free_all);

  Transfer transfer{handle.get(), sink, Pacer(request.maxBytesPerSecond, request.stop)};
  transfer.pending.reserve(kMaxBlock);
  char errorText[CURL_ERROR_SIZE] = "";
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.maxRedirects);
  // libcurl sends no User-Agent unless told, and the release feed refuses requests without one:
  // send the client's own name and version, not one of the launcher's.
  curl_easy_setopt(h, CURLOPT_USERAGENT, clientName().c_str());
  // Addresses come from the feed: nothing but the web may be reached, redirects included.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeLimit.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time limits without signals: other threads run
  if (request.stallLimit.count() > 0) {
    // Less than one byte a second over the whole period: nothing arrived.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallLimit.count()));
  }
  if (request.maxBytesPerSecond > 0) {
    curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE,
                     static_cast<curl_off_t>(request.maxBytesPerSecond));
  }
  if (request.decodeContent) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "identity");
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(kMaxBlock));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  if (request.stop.stop_possible()) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &request.stop);
  }

  const CURLcode result = curl_easy_perform(h);
  // What arrived is handed over even when the transfer then failed, as it would have been piece
  // by piece.
  if (!transfer.failure) {
    try {
      transfer.flush();
    } catch (...) {
      transfer.failure = std::current_exception();
    }
  }
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (result == CURLE_ABORTED_BY_CALLBACK) throw std::runtime_error(std::string(kTransferStopped));
  if (result != CURLE_OK) {
    const char* text = *errorText ? errorText : curl_easy_strerror(result);
    if (isConnectionBroken(result)) throw ConnectionBroken(text);
    throw std::runtime_error(text);
  }
  return headOf(h);
}

HttpTextResponse httpGetText(const HttpRequest& request) {
  HttpTextResponse answer;
  static_cast<HttpResponse&>(answer) = httpGet(
      request, [&answer](const HttpResponse&, std::string_view block) { answer.body += block; });
  return answer;
}

}  // namespace quorvalix::net
