/*
 * Checks that the version is taken from the text member "version" of a JSON object, and that a
 * missing or non-text member, a damaged document, empty input or an array gives an empty text
 * instead of an exception.
 */
#include "core/launcher_version.hpp"

#include <gtest/gtest.h>

namespace quorvalix {
namespace {

TEST(LauncherVersion, ReadsOnlyTheVersionMember) {
  struct Case {
    const char* manifest;
    const char* version;
  };
  const Case cases[] = {
      {R"({"name":"quorvalix-launcher","version":"1.0.4","private":true})", "1.0.4"},
      {R"({"version":"2.0.0-beta","dependencies":{"react":"19.3.1"}})", "2.0.0-beta"},
      {R"({"name":"quorvalix-launcher"})", ""},  // member missing
      {R"({"version":104})", ""},                // not a text
      {R"({"version":"1.0.4",)", ""},            // unparsable
      {"", ""},
      {R"(["1.0.4"])", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseLauncherVersion(c.manifest), c.version) << c.manifest;
  }
}

}  // namespace
}  // namespace quorvalix
