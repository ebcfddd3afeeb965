#pragma once
// The release lists of the feed's repositories, read afresh on every call.
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bridge/record.hpp"
#include "net/http_client.hpp"

namespace quorvalix {

// A point in time to the nanosecond, with the UTC offset it was written with. The default is the
// zero time, 0001-01-01T00:00:00Z, which a release without a publication time keeps.
struct PointInTime {
  std::chrono::sys_seconds seconds{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};  // UTC
  std::int32_t nanoseconds = 0;
  std::int32_t offsetSeconds = 0;  // east of UTC

  static constexpr std::string_view kPageType = "string";  // formatRfc3339's text

  bool operator==(const PointInTime&) const = default;
};

// Reads an RFC 3339 time with any offset and any fraction of a second (digits past the ninth are
// dropped). Throws when `text` is not one.
PointInTime parseRfc3339(std::string_view text);

// The time at its own offset ("Z" when that is zero, else "+hh:mm"/"-hh:mm"), with a fraction of
// a second only when it is not zero, and without its trailing zeros.
std::string formatRfc3339(const PointInTime& time);

void to_json(Json& json, const PointInTime& time);

// Members in the feed's own names and order.
struct ReleaseAsset {
  static constexpr std::string_view kContractName = "ReleaseAsset";
  std::string Name;
  std::string BrowserDownloadURL;
  std::string Digest{};    // "sha256:<hex>" where the feed gives one
  std::int64_t Size = -1;  // bytes, where the feed gives it (-1 otherwise)

  static constexpr auto kFields =
      std::tuple{field("name", &ReleaseAsset::Name),
                 field("browser_download_url", &ReleaseAsset::BrowserDownloadURL),
                 field("digest", &ReleaseAsset::Digest, ToPage::Never),
                 field("size", &ReleaseAsset::Size, ToPage::Never)};
};

struct Release {
  static constexpr std::string_view kContractName = "Release";
  std::string TagName;
  std::string Name;
  std::string Body;
  PointInTime PublishedAt;
  std::string HTMLURL;
  std::vector<ReleaseAsset> Assets;

  static constexpr auto kFields =
      std::tuple{field("tag_name", &Release::TagName), field("name", &Release::Name),
                 field("body", &Release::Body),        field("published_at", &Release::PublishedAt),
                 field("html_url", &Release::HTMLURL), field("assets", &Release::Assets)};
};

// Decoding the feed ignores other members; an absent or null member leaves its field empty.
void from_json(const Json& json, ReleaseAsset& asset);
void from_json(const Json& json, Release& release);

// The releases in the feed's order (newest first) from the first JSON value of `body`; anything
// after it is ignored. Throws with the decoder's text when it is not a list of releases.
std::vector<Release> decodeReleases(std::string_view body);

// The text for an answer other than 200 or 304: "github api returned <status>: <body>". When the
// answer refuses the request because the rate limit is used up (429, or 403 with no requests
// remaining or a Retry-After), " (rate limit)" follows, or " (rate limit, resets at <UTC time>)"
// when Retry-After (seconds from `now`) or X-RateLimit-Reset tells.
std::string refusedRequestError(const net::HttpResponse& answer, std::string_view body,
                                std::chrono::system_clock::time_point now);

// The first page of releases of `repo` (owner/name) from the REST API at `apiBase`; no request and
// no releases when `repo` is empty. The last good list of each address is kept with its ETag in
// the user's cache folder and asked for with If-None-Match, so that an unchanged list (304) comes
// from there; a cache that cannot be read or written is only a cache lost. Throws with the HTTP
// client's text when no answer arrives in time, with refusedRequestError's text for any other
// answer but 200 or 304, or with the decoder's text. A stop request ends the request early with the
// HTTP client's error. Thread-safe; overlapping calls may both write the kept list, and either
// whole list wins.
std::vector<Release> fetchReleases(std::string_view apiBase, std::string_view repo,
                                   std::stop_token stop = {});

}  // namespace quorvalix
