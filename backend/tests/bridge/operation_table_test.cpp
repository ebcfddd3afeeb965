/*
 * Drives an OperationTable from a JSON argument list to a CallOutcome. Preparing a call checks the
 * name, the number of arguments and their types, and gives either a rejection text or a
 * PreparedCall that runs the method when invoked; call goes the whole way at once. A method's
 * result is encoded as JSON, and an exception it throws becomes a failed outcome carrying the
 * exception's text. The recorder's run count shows whether a method was really entered.
 */
#include "bridge/operation_table.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace quorvalix {
namespace {

struct Recorder {
  // Raised by SetOption and Flip alone; the other methods leave it as it is.
  std::atomic<int> runs{0};
  std::string lastName, lastValue;

  void SetOption(const std::string& name, const std::string& value) {
    ++runs;
    lastName = name;
    lastValue = value;
  }
  // Returns the opposite of its argument, so a result cannot be mistaken for the argument handed
  // back.
  bool Flip(bool on) {
    ++runs;
    return !on;
  }
  std::vector<std::string> List() const { return {}; }
  std::string Version() const { return "1.0.4"; }
  void Broken() { throw std::runtime_error("fetch update signature: connection refused"); }
};

class OperationTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.addMethod("SetOption", recorder, &Recorder::SetOption);
    table.addMethod("Flip", recorder, &Recorder::Flip);
    table.addMethod("List", recorder, &Recorder::List);
    table.addMethod("Version", recorder, &Recorder::Version);
    table.addMethod("Broken", recorder, &Recorder::Broken);
  }
  // The atomic member makes the recorder uncopyable, so the table calls this very object. Declared
  // before the table, it is also destroyed after it.
  Recorder recorder;
  OperationTable table{"App"};
};

TEST_F(OperationTableTest, ResultsAreEncodedAsJson) {
  EXPECT_EQ(table.call("Version", Json::array()).value, "1.0.4");
  EXPECT_EQ(table.call("Flip", Json::array({true})).value, false);

  // A method returning void still succeeds, with null as its value.
  const CallOutcome none = table.call("SetOption", Json::array({"name", "value"}));
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(none.value.is_null());
  EXPECT_EQ(recorder.lastName, "name");
  EXPECT_EQ(recorder.lastValue, "value");

  // Nothing to list is an empty array, not null.
  EXPECT_EQ(table.call("List", Json::array()).value.dump(), "[]");
}

TEST_F(OperationTableTest, ErrorTextPassesThroughWhole) {
  const CallOutcome outcome = table.call("Broken", Json::array());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "fetch update signature: connection refused");
}

TEST_F(OperationTableTest, BadCallsAreRejectedBeforeTheOperationRuns) {
  struct Case {
    const char* name;
    Json args;
    const char* rejection;
  };
  // Types must match exactly: neither the text "true" nor the number 1 passes for a boolean.
  // Arguments are counted from 1 in the texts, so the 5 in ["a", 5] is argument 2.
  const Case cases[] = {
      {"Unknown", Json::array(), "unknown operation: App.Unknown"},
      {"SetOption", Json::array({"only one"}), "App.SetOption takes 2 arguments, got 1"},
      {"SetOption", Json::array({"a", "b", "c"}), "App.SetOption takes 2 arguments, got 3"},
      {"Version", Json::array({1}), "App.Version takes 0 arguments, got 1"},
      {"Flip", Json::array({"true"}), "App.Flip: argument 1 must be a boolean, got \"true\""},
      {"Flip", Json::array({1}), "App.Flip: argument 1 must be a boolean, got 1"},
      {"SetOption", Json::array({"a", 5}), "App.SetOption: argument 2 must be a string, got 5"},
      {"SetOption", Json::array({nullptr, "b"}),
       "App.SetOption: argument 1 must be a string, got null"},
      {"Flip", Json::object(), "App.Flip: arguments must be a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + c.args.dump());
    auto prepared = table.prepare(c.name, c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(prepared));
    EXPECT_EQ(std::get<std::string>(prepared), c.rejection);
  }
  // Checked once after the loop, so a single run in any of the cases would show here.
  EXPECT_EQ(recorder.runs, 0);
}

TEST_F(OperationTableTest, PreparingDoesNotRunTheOperation) {
  auto prepared = table.prepare("Flip", Json::array({false}));
  ASSERT_TRUE(std::holds_alternative<PreparedCall>(prepared));
  EXPECT_EQ(recorder.runs, 0);
  // The prepared call has kept its argument: false goes in above, and true comes out only now.
  EXPECT_EQ(std::get<PreparedCall>(prepared)().value, true);
  EXPECT_EQ(recorder.runs, 1);
}

}  // namespace
}  // namespace quorvalix
