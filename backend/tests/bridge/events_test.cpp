/*
 * Pins the exact text in which events and answers reach the page. An event becomes an envelope of
 * its name and a payload list. PageOutbox queues envelopes and call outcomes from its callers, and
 * a drain turns what is waiting into one script that passes events to _deliver and answers to
 * _settle. A post into an empty outbox returns true, which tells the caller to schedule that
 * drain. Order is the rule throughout: neither batching, nor a limited drain, nor posting from
 * several threads may rearrange what one thread posted.
 */
#include "bridge/events.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "install/events.hpp"
#include "game/processes.hpp"
#include "selfupdate/events.hpp"
#include "shell/page_outbox.hpp"

namespace quorvalix {
namespace {

TEST(EventEnvelope, CarriesNameAndPayloadListWithRecordMembersInOrder) {
  EXPECT_EQ(
      eventEnvelope(kDownloadProgressEvent, {DownloadProgress{"downloading", 42}}).dump(),
      R"({"name":"install:download-progress","data":[{"stage":"downloading","percent":42}]})");
  // The file name holds a single backslash; JSON escapes it, so the raw string shows two.
  EXPECT_EQ(
      eventEnvelope(kMigrationProgressEvent, {MigrationProgress{3, 7, 42, "Saves\\slot1.sav"}})
          .dump(),
      R"({"name":"install:migration-progress","data":[{"current":3,"total":7,"percent":42,)"
      R"("file":"Saves\\slot1.sav"}]})");
  EXPECT_EQ(eventEnvelope(kLauncherUpdateProgressEvent, {LauncherUpdateProgress{"installing", 100}})
                .dump(),
            R"({"name":"launcher:update-progress","data":[{"stage":"installing","percent":100}]})");
  EXPECT_EQ(eventEnvelope(kGameExitedEvent, {}).dump(), R"({"name":"game:exited","data":[]})");
}

TEST(PageOutbox, CoalescesEventsButKeepsAnswersInPostedOrder) {
  PageOutbox outbox;
  EXPECT_TRUE(outbox.postEvent("a", {1}));  // first message: the caller schedules a drain
  EXPECT_FALSE(outbox.postEvent("a", {2}));
  EXPECT_FALSE(outbox.postAnswer(7, CallOutcome::success(nullptr)));
  EXPECT_FALSE(outbox.postEvent("b", {}));
  EXPECT_FALSE(outbox.postAnswer(8, CallOutcome::failure("it's \"broken\"")));

  // The two "a" events are neighbours and share one _deliver. The "b" event cannot join them,
  // since answer 7 was posted in between and would then arrive after it.
  EXPECT_EQ(outbox.drain().script,
            "((b)=>{if(!b)return;"
            R"(b._deliver([{"name":"a","data":[1]},{"name":"a","data":[2]}]);)"
            "b._settle(7,true,null);"
            R"(b._deliver([{"name":"b","data":[]}]);)"
            R"(b._settle(8,false,"it's \"broken\"");)"
            "})(window.quorvalix);void 0");
  EXPECT_EQ(outbox.drain().script, "");
  EXPECT_TRUE(outbox.postEvent("c", {}));  // empty again: the next post schedules anew
}

TEST(PageOutbox, ALimitedDrainTakesTheOldestAndSaysMoreIsLeft) {
  PageOutbox outbox;
  outbox.postEvent("e", {0});
  outbox.postEvent("e", {1});
  outbox.postAnswer(3, CallOutcome::success("x"));
  outbox.postEvent("e", {2});

  // The limit counts messages, events and answers alike: of the four posted, this drain takes
  // events 0 and 1 and leaves answer 3 and event 2.
  const PageOutbox::Drained first = outbox.drain(2);
  EXPECT_TRUE(first.more);
  EXPECT_NE(first.script.find(R"([{"name":"e","data":[0]},{"name":"e","data":[1]}])"),
            std::string::npos);
  EXPECT_EQ(first.script.find("_settle"), std::string::npos);

  const PageOutbox::Drained second = outbox.drain(2);
  EXPECT_FALSE(second.more);
  EXPECT_LT(second.script.find(R"(b._settle(3,true,"x"))"), second.script.find(R"("data":[2])"));
  EXPECT_EQ(outbox.drain(2).script, "");
}

TEST(PageOutbox, TextThatIsNotUtf8NeverBreaksTheScript) {
  PageOutbox outbox;
  // The bytes 0xFF and 0xFE never occur in UTF-8. Each becomes one replacement character (EF BF
  // BD), and the rest of the error text stays readable.
  outbox.postAnswer(1, CallOutcome::failure("open /tmp/\xff\xfe: no such file"));
  EXPECT_NE(outbox.drain().script.find("open /tmp/\xEF\xBF\xBD\xEF\xBF\xBD: no such file"),
            std::string::npos);
}

TEST(PageOutbox, EventsFromOneThreadStayInOrderUnderConcurrentPosting) {
  PageOutbox outbox;
  constexpr int kCount = 5000;
  std::thread other([&] {
    for (int i = 0; i < kCount; ++i) outbox.postEvent("other", {i});
  });
  std::string drained;
  for (int i = 0; i < kCount; ++i) {
    outbox.postEvent("mine", {i});
    // Ten drains, at 0, 500 and so on up to 4500, run while the other thread may still be posting.
    if (i % 500 == 0) drained += outbox.drain().script;
  }
  other.join();
  // Nothing is posted after the join, so draining until no more is reported collects every
  // message.
  for (bool more = true; more;) {
    PageOutbox::Drained rest = outbox.drain();
    drained += rest.script;
    more = rest.more;
  }
  // Each thread's numbers appear in increasing order.
  for (const std::string name : {"mine", "other"}) {
    // Each search starts behind the previous match, so a number that came too early is not found.
    // Starting again at 0 for each name leaves the order between the two threads open.
    std::size_t at = 0;
    for (int i = 0; i < kCount; ++i) {
      const std::string needle = R"({"name":")" + name + R"(","data":[)" + std::to_string(i) + "]}";
      const std::size_t found = drained.find(needle, at);
      ASSERT_NE(found, std::string::npos) << name << " " << i;
      at = found + needle.size();
    }
  }
}

}  // namespace
}  // namespace quorvalix
