#include "app/bindings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace quorvalix {
namespace {

TEST(AppBindings, TheTableCarriesEachOperationsTypesForThePageContract) {
  App app("1.0.4");
  const OperationTable table = bindApp(app);
  EXPECT_EQ(table.service(), "App");
  const auto signatures = table.signatures();
  // A few of each shape; the whole list is the generated contract, checked by its own test.
  const std::tuple<const char*, std::vector<std::string>, std::string> cases[] = {
      {"GetLauncherVersion", {}, "string"},
      {"DownloadGame", {}, "null"},
      {"MoveInstallDir", {"string"}, "null"},
      {"SetGameOpt", {"string", "string"}, "null"},
      {"SetGpuPreference", {"boolean"}, "null"},
      {"IsGameRunning", {}, "boolean"},
      {"GetGPUs", {}, "string[]"},
      {"GetGameOpts", {}, "Record<string, string>"},
      {"GetGameReleases", {}, "Release[]"},
      {"GetGameVersionCheck", {}, "GameVersionCheck"},
      {"GetLauncherVersionCheck", {}, "LauncherVersionCheck"},
  };
  for (const auto& [name, params, result] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(signatures.contains(name));
    EXPECT_EQ(signatures.at(name).params, params);
    EXPECT_EQ(signatures.at(name).result, result);
  }
  // Nothing internal reaches the page: no start-up hook, no job control.
  for (const char* internal : {"startup", "requestStop", "shutdown"}) {
    EXPECT_FALSE(signatures.contains(internal)) << internal;
  }
  for (const auto& [name, signature] : signatures) {
    EXPECT_NE(signature.result, "unknown") << name;
    for (const auto& param : signature.params) EXPECT_NE(param, "unknown") << name;
  }
}

TEST(AppBindings, EveryEventIsNamedOnceWithItsPayloadMembers) {
  const auto events = appEvents();
  std::map<std::string, std::vector<std::string_view>> byName;
  for (const auto& event : events) {
    EXPECT_TRUE(byName.emplace(std::string(event.name), event.payloadMembers).second) << event.name;
  }
  using Members = std::vector<std::string_view>;
  EXPECT_EQ(byName.at("install:download-progress"), (Members{"stage", "percent"}));
  EXPECT_EQ(byName.at("install:migration-progress"),
            (Members{"current", "total", "percent", "file"}));
  EXPECT_EQ(byName.at("launcher:update-progress"), (Members{"stage", "percent"}));
  EXPECT_EQ(byName.at("game:exited"), Members{});
}

TEST(AppBindings, LauncherVersionAlwaysResolvesWithTheManifestVersion) {
  for (const std::string version : {"1.0.4", ""}) {
    App app(version);
    const CallOutcome outcome = bindApp(app).call("GetLauncherVersion", Json::array());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, version);
  }
}

}  // namespace
}  // namespace quorvalix
