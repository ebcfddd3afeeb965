#pragma once
// Reading what report_child wrote: the fields of its report, once the file is there.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_folder.hpp"

namespace quorvalix {

struct ChildReport {
  std::string ownPath;
  std::string workingFolder;
  std::string console;
  std::string probe;  // QUORVALIX_PROBE, or "(unset)"
  std::vector<std::string> arguments;
};

// Waits up to `limit` for the child's report; nothing when it never came.
inline std::optional<ChildReport> awaitChildReport(
    const std::filesystem::path& file, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> fields;
  const std::string text = readFile(file);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (fields.size() < 4) return std::nullopt;
  return ChildReport{
      fields[0], fields[1], fields[2], fields[3], {fields.begin() + 4, fields.end()}};
}

}  // namespace quorvalix
