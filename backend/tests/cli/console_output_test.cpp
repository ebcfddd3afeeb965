// Release notes as plain text, outside text made safe for a terminal, and the progress line of the
// command line.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string_view>
#include <tuple>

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

TEST(TerminalText, ShowsControlsAndBrokenUtf8AsEscapesAndKeepsTheRest) {
  using namespace std::string_view_literals;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"lines\n\tand tabs stay", "lines\n\tand tabs stay"},
      {"\x1b[2J\x1b[31mred\a", "\\x1b[2J\\x1b[31mred\\x07"},
      // A lone CR would overwrite the line; CRLF keeps its LF.
      {"fine\rforged\r\n", "fine\\x0dforged\\x0d\n"},
      {"nul\0del\x7f"sv, "nul\\x00del\\x7f"},
      // C1 controls written in UTF-8 (CSI, NEL), and as lone bytes, which are not UTF-8.
      {"\xc2\x9b"
       "2J \xc2\x85",
       "\\u009b2J \\u0085"},
      {"\x9b"
       "2J",
       "\\x9b2J"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5 \xf0\x9f\x8e\xae C:\\Games\\x1b",
       "caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5 \xf0\x9f\x8e\xae C:\\Games\\x1b"},
      // Cut short, overlong, a surrogate, past U+10FFFF.
      {"\xe2\x80 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
       "\\xe2\\x80 \\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(terminalText(text), shown) << text;
  }
}

TEST(TerminalText, CutsALongTextAtACharacterAndSaysHowMuchIsLeft) {
  const std::string page = "<html>\x1b[2J" + std::string(196'431, 'x');
  const std::string shown = terminalText(page, kShownErrorBytes);
  // The limit counts the text's own bytes, not its escapes.
  EXPECT_EQ(shown, "<html>\\x1b[2J" + std::string(kShownErrorBytes - 10, 'x') + "\u2026 (" +
                       "194,441 more bytes not shown)");

  const std::tuple<std::string, std::size_t, std::string> cases[] = {
      {"exactly", 7, "exactly"},
      {"abcdefgh", 7, "abcdefg\u2026 (1 more byte not shown)"},
      // Never through a character: "é" is two bytes, "🎮" four.
      {"a\xc3\xa9", 2, "a\u2026 (2 more bytes not shown)"},
      {"a\xf0\x9f\x8e\xae!", 4, "a\u2026 (5 more bytes not shown)"},
      // A run of stray continuation bytes is no character: cut at the limit all the same.
      {"a\x80\x80\x80\x80\x80", 3, "a\\x80\\x80\u2026 (3 more bytes not shown)"},
      // Nothing after the cut reaches the terminal.
      {"ok\x1b[2J", 2, "ok\u2026 (4 more bytes not shown)"},
      {std::string(1'234'567, 'y'), 0, "\u2026 (1,234,567 more bytes not shown)"},
  };
  for (const auto& [text, limit, expected] : cases) {
    EXPECT_EQ(terminalText(text, limit), expected) << text.substr(0, 20) << " cut at " << limit;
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

// A pipe whose reader has gone after `room` bytes: every write from then on fails.
class ClosingPipe : public std::streambuf {
 public:
  explicit ClosingPipe(std::size_t room) : room_(room) {}
  std::string written;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (written.size() + static_cast<std::size_t>(n) > room_) return 0;
    written.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::size_t room_;
};

TEST(ConsoleContext, AFailedWriteStopsTheWorkOnceInEveryMode) {
  for (const OutputMode mode : {OutputMode::json, OutputMode::lines, OutputMode::terminal}) {
    ClosingPipe pipe(120);
    std::ostream out(&pipe);
    ConsoleContext console(out, mode);
    int calls = 0;
    // The stop may make the work report once more, from the same thread: no deadlock.
    console.onWriteFailure([&] {
      ++calls;
      console.emit(kDownloadProgressEvent, {DownloadProgress{"downloading", 99}});
    });
    for (int percent = 0; percent <= 100; percent += 10) {
      console.emit(kDownloadProgressEvent, {DownloadProgress{"downloading", percent}});
      EXPECT_EQ(console.writeFailed(), calls == 1);
    }
    console.emit(kDownloadProgressEvent, {DownloadProgress{"done", 100}});
    console.finishLine();
    EXPECT_EQ(calls, 1) << static_cast<int>(mode);
    EXPECT_TRUE(console.writeFailed());
    EXPECT_FALSE(pipe.written.empty());
  }

  std::ostringstream fine;
  ConsoleContext console(fine, OutputMode::lines);
  console.onWriteFailure([] { FAIL() << "no write failed"; });
  console.emit(kDownloadProgressEvent, {DownloadProgress{"downloading", 50}});
  console.finishLine();
  EXPECT_FALSE(console.writeFailed());
}

}  // namespace
}  // namespace quorvalix::cli
