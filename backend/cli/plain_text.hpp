#pragma once
// Release notes are Markdown; a terminal shows them as plain text. Text from outside (the feed's
// answers and notes, names of files) is shown so that it cannot steer the terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvalix::cli {

// `markdown` made readable as plain text, simply: heading marks, emphasis, code marks, code fences,
// quote marks and table rules go; links keep their text with the address in brackets, images their
// alternative text; list items start with "- " (nested ones indented); a table row's cells are
// joined by two spaces. Line ends become LF; nothing else changes.
std::string plainTextOfMarkdown(std::string_view markdown);

// How much of an error text is shown: a server's error page can be hundreds of kilobytes.
inline constexpr std::size_t kShownErrorBytes = 2000;

// `text` as it may be written to a terminal: control characters other than line feed and tab,
// which could move the cursor, clear the screen or recolour it, are shown as escapes: C0 controls
// (CR included: a lone one overwrites the line) and DEL as "\x1b", C1 controls as "\u009b", and
// bytes that are not UTF-8 as "\x9b" (a terminal may take a lone 0x9b for a control). Valid UTF-8
// text is otherwise unchanged; a backslash stays as it is. A text longer than `limit` bytes is cut
// there, at the start of a character, and "… (196,431 more bytes not shown)" follows it.
// Thread-safe.
std::string terminalText(std::string_view text, std::size_t limit = std::string_view::npos);

}  // namespace quorvalix::cli
