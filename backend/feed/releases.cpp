#include "feed/releases.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "net/http_client.hpp"

namespace quorvalix {

using namespace std::chrono;

namespace {

constexpr auto kFeedTimeLimit = std::chrono::seconds(10);

class Rfc3339Reader {
 public:
  explicit Rfc3339Reader(std::string_view text) : text_(text) {}

  PointInTime read() {
    const int year = number(4);
    expect('-');
    const int month = number(2);
    expect('-');
    const int day = number(2);
    expect('T');
    const int hour = number(2);
    expect(':');
    const int minute = number(2);
    expect(':');
    const int second = number(2);
    PointInTime time;
    if (accept('.')) time.nanoseconds = fraction();
    int offset = 0;
    if (!accept('Z')) {
      const int sign = accept('+') ? 1 : accept('-') ? -1 : fail();
      const int offsetHours = number(2);
      expect(':');
      const int offsetMinutes = number(2);
      if (offsetHours > 23 || offsetMinutes > 59) fail();
      offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    const year_month_day date{std::chrono::year{year}, std::chrono::month(month),
                              std::chrono::day(day)};
    if (pos_ != text_.size() || !date.ok() || hour > 23 || minute > 59 || second > 59) fail();
    time.seconds =
        sys_days{date} + hours{hour} + minutes{minute} + std::chrono::seconds{second - offset};
    time.offsetSeconds = offset;
    return time;
  }

 private:
  [[noreturn]] int fail() const {
    throw std::runtime_error("cannot parse \"" + std::string(text_) + "\" as an RFC 3339 time");
  }
  bool isDigit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool accept(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  void expect(char c) {
    if (!accept(c)) fail();
  }
  int number(int width) {
    int value = 0;
    for (int i = 0; i < width; ++i, ++pos_) {
      if (!isDigit()) fail();
      value = value * 10 + (text_[pos_] - '0');
    }
    return value;
  }
  // One or more digits; those past the ninth are below a nanosecond.
  std::int32_t fraction() {
    if (!isDigit()) fail();
    std::int32_t nanos = 0;
    int scale = 100'000'000;
    for (; isDigit(); ++pos_, scale /= 10) nanos += (text_[pos_] - '0') * scale;
    return nanos;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Copies member `name` into `field` unless it is absent or null.
template <class T>
void readMember(const Json& object, const char* name, T& field) {
  const auto member = object.find(name);
  if (member != object.end() && !member->is_null()) member->get_to(field);
}

// Whether `json` holds a record to decode: null holds none, anything but an object is an error.
bool holdsRecord(const Json& json) {
  if (json.is_object()) return true;
  if (json.is_null()) return false;
  throw Json::type_error::create(
      302, "type must be object, but is " + std::string(json.type_name()), &json);
}

}  // namespace

PointInTime parseRfc3339(std::string_view text) { return Rfc3339Reader(text).read(); }

std::string formatRfc3339(const PointInTime& time) {
  const sys_seconds local = time.seconds + std::chrono::seconds{time.offsetSeconds};
  const sys_days day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss clock{local - day};
  char text[64];
  const int length = std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()));
  std::string out(text, static_cast<std::size_t>(length));
  if (time.nanoseconds != 0) {
    std::snprintf(text, sizeof text, ".%09d", static_cast<int>(time.nanoseconds));
    std::string fraction(text);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += fraction;
  }
  if (time.offsetSeconds == 0) return out + "Z";
  const int east = std::abs(time.offsetSeconds) / 60;
  std::snprintf(text, sizeof text, "%c%02d:%02d", time.offsetSeconds < 0 ? '-' : '+', east / 60,
                east % 60);
  return out + text;
}

void from_json(const Json& json, ReleaseAsset& asset) {
  if (!holdsRecord(json)) return;
  readMember(json, "name", asset.Name);
  readMember(json, "browser_download_url", asset.BrowserDownloadURL);
}

void from_json(const Json& json, Release& release) {
  if (!holdsRecord(json)) return;
  readMember(json, "tag_name", release.TagName);
  readMember(json, "name", release.Name);
  readMember(json, "body", release.Body);
  if (const auto published = json.find("published_at");
      published != json.end() && !published->is_null()) {
    release.PublishedAt = parseRfc3339(published->get<std::string>());
  }
  readMember(json, "html_url", release.HTMLURL);
  readMember(json, "assets", release.Assets);
}

void to_json(Json& json, const ReleaseAsset& asset) {
  json = Json{{"name", asset.Name}, {"browser_download_url", asset.BrowserDownloadURL}};
}

void to_json(Json& json, const Release& release) {
  json = Json{{"tag_name", release.TagName},
              {"name", release.Name},
              {"body", release.Body},
              {"published_at", formatRfc3339(release.PublishedAt)},
              {"html_url", release.HTMLURL},
              {"assets", Json(release.Assets)}};
}

std::vector<Release> decodeReleases(std::string_view body) {
  std::istringstream in{std::string(body)};
  Json document;
  in >> document;  // the stream form stops after the first value
  if (document.is_null()) return {};
  return document.get<std::vector<Release>>();
}

std::vector<Release> fetchReleases(std::string_view apiBase, std::string_view repo,
                                   std::stop_token stop) {
  if (repo.empty()) return {};
  const net::HttpTextResponse answer = net::httpGetText({
      .url = std::string(apiBase) + "/repos/" + std::string(repo) + "/releases",
      .headers = {"Accept: application/vnd.github+json"},
      .timeLimit = kFeedTimeLimit,
      .stop = std::move(stop),
  });
  if (answer.status != 200) {
    throw std::runtime_error("github api returned " + std::to_string(answer.status) + ": " +
                             answer.body);
  }
  return decodeReleases(answer.body);
}

}  // namespace quorvalix
