// A small console program started by the process tests. It writes what it was given to the file
// named by QUORVALIX_CHILD_REPORT (UTF-8, fields ended by NUL): its own path, its working folder,
// whether it has a console window, the variable QUORVALIX_PROBE, then each argument as the C
// runtime parsed it. With the arguments "--wait-for <file>" it then keeps running, and so keeps its
// own executable in use, until that file exists. As a stand-in for another program it writes
// QUORVALIX_CHILD_STDOUT to its standard output and ends with the status QUORVALIX_CHILD_EXIT.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/executable.hpp"
#include "platform/windows/win32.hpp"

namespace fs = std::filesystem;
using quorvalix::platform::windows::narrow;

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length == 0 || length >= 4096 ? L"(unset)" : std::wstring(value, length);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t report[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"QUORVALIX_CHILD_REPORT", report, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;

  std::string text;
  auto field = [&text](const std::string& value) { text.append(value).push_back('\0'); };
  try {
    field(quorvalix::platform::windows::utf8(quorvalix::platform::ownExecutablePath()));
  } catch (const std::exception& e) {
    field(std::string("error: ") + e.what());
  }
  field(quorvalix::platform::windows::utf8(fs::current_path()));
  field(GetConsoleWindow() != nullptr ? "console window" : "no console window");
  field(narrow(variable(L"QUORVALIX_PROBE")));
  for (int i = 1; i < argc; ++i) field(narrow(argv[i]));

  // Written beside and renamed, so a reader never sees half a report.
  const fs::path target(report);
  const fs::path staging = fs::path(target).concat(".part");
  {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return 3;
  }
  if (!MoveFileExW(staging.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 4;

  if (argc == 3 && std::wstring(argv[1]) == L"--wait-for") {
    while (!fs::exists(argv[2])) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (const std::wstring out = variable(L"QUORVALIX_CHILD_STDOUT"); out != L"(unset)") {
    const std::string bytes = narrow(out);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
  }
  const std::wstring status = variable(L"QUORVALIX_CHILD_EXIT");
  return status == L"(unset)" ? 0 : std::stoi(status);
}
