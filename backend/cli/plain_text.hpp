#pragma once
// Release notes are Markdown; a terminal shows them as plain text.
#include <string>
#include <string_view>

namespace quorvalix::cli {

// `markdown` made readable as plain text, simply: heading marks, emphasis, code marks, code fences,
// quote marks and table rules go; links keep their text with the address in brackets, images their
// alternative text; list items start with "- " (nested ones indented); a table row's cells are
// joined by two spaces. Line ends become LF; nothing else changes.
std::string plainTextOfMarkdown(std::string_view markdown);

}  // namespace quorvalix::cli
