// Release notes as plain text, and the progress line of the command line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/plain_text.hpp"
#include "cli/progress.hpp"
#include "install/events.hpp"

namespace quorvalix::cli {
namespace {

using namespace std::chrono_literals;

TEST(PlainTextOfMarkdown, KeepsTheWordsAndDropsTheMarks) {
  const std::pair<const char*, const char*> cases[] = {
      {"## What's new ##", "What's new\n"},
      {"- **faster** loading\n  * nested _item_", "- faster loading\n  - nested item\n"},
      {"See [the wiki](https://w.test/a) or <https://w.test/b>.",
       "See the wiki (https://w.test/a) or https://w.test/b.\n"},
      {"![logo](logo.png) `--scale=2` ~~old~~", "logo --scale=2 old\n"},
      {"| key | value |\n|:---|---:|\n| `lang` | fr |", "key  value\nlang  fr\n"},
      {"> quoted\r\n---\nafter", "  quoted\nafter\n"},
      {"```\nraw *text*\n```", "    raw *text*\n"},
      // Marks inside words and lone stars are not emphasis.
      {"snake_case_name and 2 * 3 * 4", "snake_case_name and 2 * 3 * 4\n"},
  };
  for (const auto& [markdown, plain] : cases) {
    EXPECT_EQ(plainTextOfMarkdown(markdown), plain) << markdown;
  }
}

TEST(ProgressLine, ShowsTheRateOnlyForAKnownSizeAndTheTimeLeftOnceUnderWay) {
  EXPECT_EQ(formatProgress({"downloading", 0, 0s, 1'000'000}), "downloading    0%");
  // 40% of 10 MB in 2 s: 2 MB/s, 3 s left.
  EXPECT_EQ(formatProgress({"downloading", 40, 2s, 10'000'000}),
            "downloading   40%  2.0 MB/s  3 s left");
  EXPECT_EQ(formatProgress({"extracting", 25, 30s}), "extracting    25%  1:30 left");
  EXPECT_EQ(formatProgress({"done", 100, 5s, 10'000'000}), "done         100%  2.0 MB/s");
  EXPECT_EQ(formatProgress({"moving", 10, 400s, -1, "1/10 files"}),
            "moving        10%  1:00:00 left  1/10 files");
}

TEST(ConsoleContext, WritesThePagesEventRecordsAsJsonOnceEach) {
  std::ostringstream out;
  ConsoleContext console(out, OutputMode::json);
  for (int percent : {0, 0, 0, 1, 1}) {
    console.emit(kDownloadProgressEvent, {DownloadProgress{"downloading", percent}});
  }
  EXPECT_EQ(out.str(),
            R"({"name":"install:download-progress","data":[{"stage":"downloading","percent":0}]})"
            "\n"
            R"({"name":"install:download-progress","data":[{"stage":"downloading","percent":1}]})"
            "\n");
  EXPECT_THROW(console.selectFolder("/", "pick"), std::runtime_error);
}

TEST(ConsoleContext, WritesOnePlainLinePerStageAndTenthOffATerminal) {
  std::ostringstream out;
  ConsoleContext console(out, OutputMode::lines);
  for (int percent = 0; percent <= 100; ++percent) {
    console.emit(kDownloadProgressEvent, {DownloadProgress{"downloading", percent}});
  }
  console.emit(kDownloadProgressEvent, {DownloadProgress{"done", 100}});
  std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.ends_with("done         100%\n")) << text;
}

}  // namespace
}  // namespace quorvalix::cli
