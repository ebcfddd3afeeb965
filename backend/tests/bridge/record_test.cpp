/*
 * Checks how a record's kFields table decides what crosses the bridge. The same table drives
 * encoding to JSON, reading back from it, and the contract that describes the record's members and
 * their types. Records held inside others, such as the parts of a report, are followed in all
 * three. An OperationTable gathers these contracts from the signatures of the operations added to
 * it.
 */
#include "bridge/record.hpp"

#include <gtest/gtest.h>

#include "bridge/operation_table.hpp"
#include "feed/releases.hpp"

namespace quorvalix {
namespace {

// The records below live in this file's own namespace, where the JSON library looks for their
// encoder.
using quorvalix::to_json;

struct Part {
  static constexpr std::string_view kContractName = "Part";
  std::string label;
  std::int64_t size = 0;

  static constexpr auto kFields =
      std::tuple{field("label", &Part::label), field("size", &Part::size)};
};

struct Report {
  static constexpr std::string_view kContractName = "Report";
  std::string state;
  bool done = false;
  std::string link;
  std::string secret;
  std::vector<Part> parts;

  // The order here is the order of the JSON members. The bars in the state's text separate its
  // allowed values; the link is left out while empty, and the secret is left out of JSON and
  // contract alike.
  static constexpr auto kFields =
      std::tuple{textField("state", &Report::state, "waiting|running|done"),
                 field("done", &Report::done), field("link", &Report::link, ToPage::WhenNotEmpty),
                 field("secret", &Report::secret, ToPage::Never), field("parts", &Report::parts)};
};

TEST(BridgeRecord, TravelsWithItsMembersInTableOrder) {
  // The link is empty and the secret is set, and neither shows up in the text expected below.
  const Report report{"running", false, "", "token", {{"a", 1}, {"b", 2}}};
  // Compared as text: the order is part of what the page receives.
  EXPECT_EQ(Json(report).dump(),
            R"({"state":"running","done":false,"parts":[{"label":"a","size":1},)"
            R"({"label":"b","size":2}]})");
  Report linked = report;
  // Once filled, the link appears in its table place, between done and parts, not at the end.
  linked.link = "https://example.org/r";
  EXPECT_EQ(Json(linked).dump(),
            R"({"state":"running","done":false,"link":"https://example.org/r","parts":[)"
            R"({"label":"a","size":1},{"label":"b","size":2}]})");
}

TEST(BridgeRecord, ReadsBackWhatMatchesAndKeepsDefaultsForTheRest) {
  struct Case {
    const char* what;
    Json json;
    std::string state;
    bool done;
  };
  // Reading does not throw on a mismatch. Each member is judged by itself: the number 3 is no
  // text, so state stays empty, and the text "true" is no boolean, so done stays false.
  const Case cases[] = {
      {"every member", {{"state", "done"}, {"done", true}}, "done", true},
      {"a member missing", {{"state", "running"}}, "running", false},
      {"a member of another type", {{"state", 3}, {"done", "true"}}, "", false},
      {"not an object", Json::array({1, 2}), "", false},
      {"null", Json(), "", false},
  };
  for (const Case& c : cases) {
    const Report read = recordFromJson<Report>(c.json);
    EXPECT_EQ(read.state, c.state) << c.what;
    EXPECT_EQ(read.done, c.done) << c.what;
  }
  // What travels comes back whole, held records too; what never travels keeps its default.
  const Report sent{"done", true, "https://example.org/r", "token", {{"a", 1}, {"b", 2}}};
  const Report back = recordFromJson<Report>(Json(sent));
  // Both sides are compared as JSON, which omits the secret; that is why it has a check of its
  // own.
  EXPECT_EQ(Json(back), Json(sent));
  EXPECT_EQ(back.secret, "");
}

TEST(BridgeRecord, ContractDescribesTheRecordAndWhatItHolds) {
  RecordContracts records;
  // Starting from a list type, the description reaches the element type Report and, through its
  // parts, Part: two records in all.
  describeRecords<std::vector<Report>>(records);
  ASSERT_EQ(records.size(), 2u);
  const RecordContract& report = records.at("Report");
  ASSERT_EQ(report.members.size(), 4u);  // the secret stays behind
  EXPECT_EQ(report.members[0].name, "state");
  EXPECT_EQ(report.members[0].oneOf, (std::vector<std::string>{"waiting", "running", "done"}));
  EXPECT_EQ(report.members[1].type, "boolean");
  EXPECT_TRUE(report.members[2].optional);
  // With the secret skipped, parts moves up from fifth in the table to index 3. A list is written
  // as the name of its element record followed by "[]".
  EXPECT_EQ(report.members[3].type, "Part[]");
  EXPECT_EQ(records.at("Part").members[1].type, "number");
}

TEST(BridgeRecord, OperationTableCollectsTheRecordsOfItsSignatures) {
  OperationTable table{"App"};
  // Neither function is ever called here; the records come from the return types alone.
  table.add("Reports", [] { return std::vector<Report>{}; });
  table.add("Releases", [] { return std::vector<Release>{}; });
  const auto& records = table.records();
  for (const char* name : {"Report", "Part", "Release", "ReleaseAsset"}) {  // held ones too
    EXPECT_TRUE(records.contains(name)) << name;
  }
  // A time travels as its RFC 3339 text.
  EXPECT_EQ(records.at("Release").members[3].type, "string");
  EXPECT_EQ(table.signatures().at("Reports").result, "Report[]");
}

}  // namespace
}  // namespace quorvalix
