#include "net/download.hpp"

#include <stdexcept>

#include "net/http_client.hpp"

namespace quorvalix::net {

namespace {

[[noreturn]] void failWithStatus(long status) {
  throw std::runtime_error("download failed: HTTP " + std::to_string(status));
}

}  // namespace

std::int64_t downloadPercent(std::int64_t received, std::int64_t length) {
  return length > 0 ? received * 100 / length : 0;
}

void download(const Download& request) {
  std::int64_t received = 0;
  const HttpResponse answer = httpGet(
      {.url = request.url, .timeLimit = request.timeLimit, .maxRedirects = kDownloadMaxRedirects,
       .stop = request.stop},
      [&](const HttpResponse& head, std::string_view block) {
        if (head.status != 200) failWithStatus(head.status);
        request.write(block);
        received += static_cast<std::int64_t>(block.size());
        request.progress(downloadPercent(received, head.contentLength));
      });
  // An answer without a body never reached the sink.
  if (answer.status != 200) failWithStatus(answer.status);
}

}  // namespace quorvalix::net
