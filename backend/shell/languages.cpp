/*
 * Works out language tags from locale variables, in order of preference. One overload does the
 * work through whatever lookup it is given; the other calls it with std::getenv.
 */
#include "shell/languages.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace quorvalix {

namespace {

// "fr_CA.UTF-8@euro" -> "fr-CA"; "" for C, POSIX and empty entries.
std::string toLanguageTag(std::string locale) {
  // "C.UTF-8" is cut to "C" first, so the next test catches it too.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return "";
  std::replace(locale.begin(), locale.end(), '_', '-');
  return locale;
}

}  // namespace

std::vector<std::string> preferredLanguages(const EnvironmentLookup& lookup) {
  std::vector<std::string> tags;
  auto add = [&tags](std::string locale) {
    std::string tag = toLanguageTag(std::move(locale));
    // "de:en_GB:de" adds "de" and "en-GB"; the second "de" is dropped and the first keeps its
    // place.
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.push_back(std::move(tag));
    }
  };
  if (auto list = lookup("LANGUAGE")) {
    std::istringstream entries(*list);
    for (std::string entry; std::getline(entries, entry, ':');) add(entry);
  }
  // An empty variable counts as unset, but the first non-empty one ends the search even if it adds
  // nothing: LC_ALL=C hides LANG=fr_FR.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = lookup(name); value && !value->empty()) {
      add(*value);
      break;
    }
  }
  return tags;
}

std::vector<std::string> preferredLanguages() {
  return preferredLanguages([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace quorvalix
