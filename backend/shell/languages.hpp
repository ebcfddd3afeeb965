#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvalix {

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The user's preferred languages, most wanted first, as language tags ("fr-CA", "fr", "en"):
// the LANGUAGE list, then the locale from LC_ALL, LC_MESSAGES or LANG (the first one set).
// Encodings and modifiers are dropped, the C and POSIX locales skipped, duplicates removed.
std::vector<std::string> preferredLanguages(const EnvironmentLookup& lookup);

// The same, from this process's environment.
std::vector<std::string> preferredLanguages();

}  // namespace quorvalix
