/*
 * Fetches a repository's release list over HTTP and decodes it, saving transfers with one kept
 * file per address. fetchReleases reads the kept list, sends its ETag, and decodes the kept body
 * on 304 or the new one on 200. Decoding goes through the from_json overloads, which the JSON
 * library finds by type, and publication times go through parseRfc3339. The kept files are the
 * only state here that outlives a call.
 */
#include "feed/releases.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/replace_file.hpp"
#include "net/http_client.hpp"
#include "platform/folders.hpp"

namespace quorvalix {

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

constexpr auto kFeedTimeLimit = std::chrono::seconds(10);

// A cursor over the text: read() is the grammar in order, and each matched character moves pos_
// on. accept() leaves pos_ alone on a mismatch, while expect(), number() and fraction() throw. It
// only views the text, which must outlive it, and serves a single read.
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
    // Checked once everything is read: text left over, dates that do not exist such as 2023-02-29,
    // and a leap second written as 60 are all refused.
    if (pos_ != text_.size() || !date.ok() || hour > 23 || minute > 59 || second > 59) fail();
    // Subtracting the offset gives UTC: "2024-05-01T12:00:00+02:00" has offset 7200 and is stored
    // as 10:00:00. The offset is kept beside it so that formatRfc3339 can write the same local
    // time again.
    time.seconds =
        sys_days{date} + hours{hour} + minutes{minute} + std::chrono::seconds{second - offset};
    time.offsetSeconds = offset;
    return time;
  }

 private:
  // Never returns; the int type only lets it stand as a branch of the conditional that picks the
  // sign in read().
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
  // Takes exactly `width` digits and fails if the text ends sooner. Callers ask for at most four,
  // so the value cannot overflow.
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
    // The first digit counts tenths of a second: "25" adds 200,000,000 and 50,000,000. After nine
    // digits the scale is 0, so further digits are consumed but add nothing.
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
  // A member of the wrong type throws from get_to, which fails the decoding of the whole list.
  if (member != object.end() && !member->is_null()) member->get_to(field);
}

// Whether `json` holds a record to decode: null holds none, anything but an object is an error.
bool holdsRecord(const Json& json) {
  if (json.is_object()) return true;
  if (json.is_null()) return false;
  // Worded like the JSON library's own type errors, so both kinds read alike to the caller.
  throw Json::type_error::create(
      302, "type must be object, but is " + std::string(json.type_name()), &json);
}

// A whole number of at least one digit and nothing else, as the rate-limit headers give them.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
  // Eighteen digits always fit in a signed 64-bit number, so stoll below cannot throw. A
  // Retry-After given as a date fails the digit test and counts as not given.
  if (text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoll(text);
}

// The last good answer of one release list, with the ETag it came with.
struct KeptList {
  std::string etag;
  std::string body;
};

// One file per address, named by a hash of it; the file names the address too, so that two
// addresses with the same hash never mix.
fs::path keptListFile(const std::string& url) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same in every build
  // Going through unsigned char makes bytes above 127 hash the same whether plain char is signed
  // or not.
  for (const unsigned char c : url) hash = (hash ^ c) * 1099511628211ull;
  // The longest name is 9 + 16 + 5 = 30 characters, which fits with its ending zero.
  char name[32];
  std::snprintf(name, sizeof name, "releases-%016llx.json", static_cast<unsigned long long>(hash));
  return platform::cacheFolder() / "QuorvalixLauncher" / name;
}

// Nothing when the list was never kept or its file cannot be read: the request is then made
// without a condition.
std::optional<KeptList> readKeptList(const std::string& url) {
  // Broken JSON, or a member that is missing or of the wrong type, throws and ends in the catch,
  // just like having no kept list.
  try {
    std::ifstream in(keptListFile(url), std::ios::binary);
    if (!in) return std::nullopt;
    const Json kept = Json::parse(in);
    if (kept.at("url") != url) return std::nullopt;
    KeptList list{kept.at("etag").get<std::string>(), kept.at("body").get<std::string>()};
    // Without an ETag there is nothing to put in If-None-Match.
    if (list.etag.empty()) return std::nullopt;
    return list;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A cache folder that cannot be written only loses the cache.
void keepList(const std::string& url, const KeptList& list) {
  try {
    const fs::path file = keptListFile(url);
    platform::makeFolders(file.parent_path());
    // dump() throws on text that is not valid UTF-8; the catch then leaves the list unkept.
    platform::replaceFileWithText(
        file, fs::perms(0644), Json{{"url", url}, {"etag", list.etag}, {"body", list.body}}.dump());
  } catch (const std::exception&) {
  }
}

}  // namespace

PointInTime parseRfc3339(std::string_view text) { return Rfc3339Reader(text).read(); }

std::string formatRfc3339(const PointInTime& time) {
  // Date and clock are taken at the time's own offset: 23:30 UTC with offset 3600 prints as 00:30
  // of the next day.
  const sys_seconds local = time.seconds + std::chrono::seconds{time.offsetSeconds};
  // floor, not truncation, so that times before 1970 fall on the right day and the clock stays
  // non-negative.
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
    // ".250000000" becomes ".25". As the nanoseconds are not zero here, at least one digit stays
    // after the point.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += fraction;
  }
  if (time.offsetSeconds == 0) return out + "Z";
  // The sign is written separately, so the split works on the absolute value: -12600 gives 210
  // minutes and "-03:30".
  const int east = std::abs(time.offsetSeconds) / 60;
  std::snprintf(text, sizeof text, "%c%02d:%02d", time.offsetSeconds < 0 ? '-' : '+', east / 60,
                east % 60);
  return out + text;
}

void from_json(const Json& json, ReleaseAsset& asset) {
  if (!holdsRecord(json)) return;
  readMember(json, "name", asset.Name);
  readMember(json, "browser_download_url", asset.BrowserDownloadURL);
  readMember(json, "digest", asset.Digest);
  // Not read through readMember: a size that is not a whole number leaves -1 instead of failing
  // the list.
  if (const auto size = json.find("size"); size != json.end() && size->is_number_integer()) {
    asset.Size = size->get<std::int64_t>();
  }
}

void from_json(const Json& json, Release& release) {
  if (!holdsRecord(json)) return;
  readMember(json, "tag_name", release.TagName);
  readMember(json, "name", release.Name);
  readMember(json, "body", release.Body);
  if (const auto published = json.find("published_at");
      published != json.end() && !published->is_null()) {
    // Unlike an absent or null time, a malformed one throws and fails the whole list.
    release.PublishedAt = parseRfc3339(published->get<std::string>());
  }
  readMember(json, "html_url", release.HTMLURL);
  readMember(json, "assets", release.Assets);
}

void to_json(Json& json, const PointInTime& time) { json = formatRfc3339(time); }

std::vector<Release> decodeReleases(std::string_view body) {
  std::istringstream in{std::string(body)};
  Json document;
  in >> document;  // the stream form stops after the first value
  // A null document counts as an empty list; the conversion below would throw on it.
  if (document.is_null()) return {};
  return document.get<std::vector<Release>>();
}

std::string refusedRequestError(const net::HttpResponse& answer, std::string_view body,
                                system_clock::time_point now) {
  std::string text =
      "github api returned " + std::to_string(answer.status) + ": " + std::string(body);
  const std::string retryAfter = answer.header("Retry-After");
  // 403 also answers requests refused for other reasons, so it needs a second sign of the limit;
  // 429 needs none.
  const bool limited = answer.status == 429 ||
                       (answer.status == 403 &&
                        (!retryAfter.empty() || answer.header("X-RateLimit-Remaining") == "0"));
  if (!limited) return text;
  std::optional<sys_seconds> reset;
  // Retry-After wins over X-RateLimit-Reset. It is a wait, so 60 at 12:00:00 gives 12:01:00Z,
  // while the other header is already a point in time in Unix seconds.
  if (const auto wait = wholeNumber(retryAfter)) {
    reset = floor<std::chrono::seconds>(now) + std::chrono::seconds(*wait);
  } else if (const auto at = wholeNumber(answer.header("X-RateLimit-Reset"))) {
    reset = sys_seconds(std::chrono::seconds(*at));
  }
  text += reset ? " (rate limit, resets at " + formatRfc3339(PointInTime{.seconds = *reset}) + ")"
                : " (rate limit)";
  return text;
}

std::vector<Release> fetchReleases(std::string_view apiBase, std::string_view repo,
                                   std::stop_token stop) {
  if (repo.empty()) return {};
  const std::string url = std::string(apiBase) + "/repos/" + std::string(repo) + "/releases";
  const std::optional<KeptList> kept = readKeptList(url);
  std::vector<std::string> headers{"Accept: application/vnd.github+json"};
  if (kept) headers.push_back("If-None-Match: " + kept->etag);
  const net::HttpTextResponse answer = net::httpGetText({
      .url = url,
      .headers = std::move(headers),
      .timeLimit = kFeedTimeLimit,
      .stop = std::move(stop),
  });
  // A 304 when no ETag was sent has no body to fall back on and ends as an error below.
  if (answer.status == 304 && kept) return decodeReleases(kept->body);
  if (answer.status == 200) {
    // Decoded before it is kept: an answer that cannot be decoded throws here and leaves the
    // earlier kept list in place.
    std::vector<Release> releases = decodeReleases(answer.body);
    if (const std::string etag = answer.header("ETag"); !etag.empty()) {
      keepList(url, {.etag = etag, .body = answer.body});
    }
    return releases;
  }
  throw std::runtime_error(refusedRequestError(answer, answer.body, system_clock::now()));
}

}  // namespace quorvalix
