/*
 * Pins down what the page may call and hear. The tests build an operation table over an App with
 * bindApp and compare its type texts with what the page expects, then collect the events from
 * appEvents along with the payload records those refer to. The last test makes a call through such
 * a table. App::startup is not run here, so all of this has to work on an App that was only
 * constructed.
 */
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
    // Stops the test at a missing name, as the two checks below need an entry to look at.
    ASSERT_TRUE(signatures.contains(name));
    EXPECT_EQ(signatures.at(name).params, params);
    EXPECT_EQ(signatures.at(name).result, result);
  }
  // Nothing internal reaches the page: no start-up hook, no job control.
  for (const char* internal : {"startup", "requestStop", "shutdown"}) {
    EXPECT_FALSE(signatures.contains(internal)) << internal;
  }
  // Goes over the whole table, not just the samples above, so an operation added later whose type
  // comes out as "unknown" fails here under its own name.
  for (const auto& [name, signature] : signatures) {
    EXPECT_NE(signature.result, "unknown") << name;
    for (const auto& param : signature.params) EXPECT_NE(param, "unknown") << name;
  }
}

TEST(AppBindings, EveryEventIsNamedOnceWithItsPayloadRecord) {
  RecordContracts records;
  // appEvents fills records while it lists the events, so it has to run before records is asked
  // for anything.
  const auto events = appEvents(records);
  std::map<std::string, std::string> byName;
  for (const auto& event : events) {
    // emplace reports false for a name already in the map, which is how a duplicate event shows
    // up.
    EXPECT_TRUE(byName.emplace(std::string(event.name), event.payload).second) << event.name;
    // A "null" payload, as game:exited has, refers to no record.
    if (event.payload != "null") EXPECT_TRUE(records.contains(event.payload)) << event.name;
  }
  EXPECT_EQ(byName.at("install:download-progress"), "DownloadProgress");
  EXPECT_EQ(byName.at("install:migration-progress"), "MigrationProgress");
  EXPECT_EQ(byName.at("launcher:update-progress"), "LauncherUpdateProgress");
  EXPECT_EQ(byName.at("game:exited"), "null");

  // The payload records travel with exactly these members, in this order.
  auto memberNames = [&](const std::string& record) {
    // Names are kept in declaration order and compared as vectors, so swapping stage and percent
    // fails just as a missing member does.
    std::vector<std::string> names;
    for (const auto& member : records.at(record).members) names.push_back(member.name);
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(memberNames("DownloadProgress"), (Names{"stage", "percent"}));
  EXPECT_EQ(memberNames("MigrationProgress"), (Names{"current", "total", "percent", "file"}));
  EXPECT_EQ(memberNames("LauncherUpdateProgress"), (Names{"stage", "percent"}));
}

TEST(AppBindings, LauncherVersionAlwaysResolvesWithTheManifestVersion) {
  for (const std::string version : {"1.0.4", ""}) {
    // The version is handed over at construction, so each one needs its own App.
    App app(version);
    const CallOutcome outcome = bindApp(app).call("GetLauncherVersion", Json::array());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, version);
  }
}

}  // namespace
}  // namespace quorvalix
