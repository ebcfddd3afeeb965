/*
 * Checks which addresses count as a loopback feed, and when the environment variable that names
 * one replaces the feed address built into the program.
 */
#include "app/loopback_feed.hpp"

#include <gtest/gtest.h>

#include "core/build_settings.hpp"
#include "tests/scoped_environment.hpp"

namespace quorvalix {
namespace {

TEST(LoopbackFeed, OnlyHttpAddressesOnALoopbackHostAreTaken) {
  // An accepted address comes back unchanged. The "@" in "/a@b" does no harm because it stands
  // after the host has ended.
  for (const char* address : {"http://127.0.0.1:8080", "http://127.0.0.1", "http://localhost:1/api",
                              "http://[::1]:443/", "http://127.0.0.1:80/a@b"}) {
    EXPECT_EQ(loopbackAddress(address), address);
  }
  for (const char* address :
       {"https://api.github.com", "http://127.0.0.1.evil.test", "http://127.0.0.1@evil.test",
        "http://localhost:80@evil.test/", "http://localhost.evil.test", "http://127.0.0.2",
        "https://127.0.0.1", "http://127.0.0.1:80x", "file:///etc", "", "http://127.0.0.1\n"}) {
    EXPECT_EQ(loopbackAddress(address), std::nullopt) << address;
  }
}

TEST(LoopbackFeed, TheVariableCountsOnlyUnderAutomationInBuildsWithTheTestHooks) {
  const std::string built = FeedSettings{}.apiBase;
  {
    ScopedVariable base(std::string(kLoopbackApiBaseVariable), "http://127.0.0.1:5000");
    EXPECT_EQ(feedSettingsForRun(true).apiBase,
              QUORVALIX_TEST_HOOKS ? "http://127.0.0.1:5000" : built);
    EXPECT_EQ(feedSettingsForRun(false).apiBase, built);
  }
  // Automation is on here as well, yet an address outside loopback leaves the built-in one in
  // force.
  ScopedVariable elsewhere(std::string(kLoopbackApiBaseVariable), "https://feed.evil.test");
  EXPECT_EQ(feedSettingsForRun(true).apiBase, built);
}

}  // namespace
}  // namespace quorvalix
