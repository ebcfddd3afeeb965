/*
 * Starts child processes through CreateProcessW, either left to run on their own or waited for
 * while a stop token is watched. Both entry points use one helper that widens the UTF-8 request to
 * UTF-16 and builds the command line and, where variables are added, an environment block. The
 * helper hands over two open handles, so each path out of its callers has to close them.
 */
#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "jobs/job_runner.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

namespace {

// `entry` reads NAME=value. The size test keeps the index in range, and the '=' test rejects
// longer names: PATH matches "Path=C:\" but not "PATHEXT=.EXE", where index 4 holds 'E'.
bool sameVariableName(std::wstring_view entry, const std::wstring& name) {
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.data(),
                              static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// The caller's environment block with `additions` set over it. Names compare without regard to
// case, as the system's own do.
std::wstring environmentBlockWith(
    const std::vector<std::pair<std::string, std::string>>& additions) {
  std::vector<std::pair<std::wstring, std::wstring>> wide;
  for (const auto& [name, value] : additions) {
    wide.emplace_back(windows::widen(name), windows::widen(value));
  }
  std::wstring block;
  if (wchar_t* current = GetEnvironmentStringsW()) {
    // The block is a run of null-terminated entries closed by an empty one.
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      const bool replaced = std::any_of(
          wide.begin(), wide.end(), [&](const auto& a) { return sameVariableName(text, a.first); });
      if (!replaced) block.append(text).push_back(L'\0');
    }
    FreeEnvironmentStringsW(current);
  }
  for (const auto& [name, value] : wide) block.append(name + L"=" + value).push_back(L'\0');
  // A second null after the last entry's own ends the block.
  block.push_back(L'\0');
  return block;
}

// Creates the process; the caller closes both handles.
PROCESS_INFORMATION create(const ProcessStart& start) {
  std::vector<std::wstring> arguments;
  for (const auto& a : start.arguments) arguments.push_back(windows::widen(a));
  // CreateProcessW may write into the command line, so it gets a buffer of its own.
  std::wstring line = windows::commandLine(start.executable.wstring(), arguments);
  const std::wstring folder = start.workingFolder.wstring();
  std::wstring environment;
  // Left empty, this becomes a null pointer below and the child inherits the caller's environment.
  if (!start.environment.empty()) environment = environmentBlockWith(start.environment);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(start.executable.c_str(), line.data(), nullptr, nullptr, FALSE,
                      (start.hideConsole ? CREATE_NO_WINDOW : 0) | CREATE_UNICODE_ENVIRONMENT,
                      environment.empty() ? nullptr : environment.data(),
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    windows::throwLastError("start " + windows::utf8(start.executable));
  }
  return info;
}

}  // namespace

void startProcess(const ProcessStart& start) {
  const PROCESS_INFORMATION info = create(start);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

int runProcess(const ProcessStart& start, std::stop_token stop) {
  const PROCESS_INFORMATION info = create(start);
  CloseHandle(info.hThread);
  for (;;) {
    // Waiting in 20 ms slices lets a stop be noticed soon, while the child's end still wakes the
    // wait at once.
    const DWORD waited = WaitForSingleObject(info.hProcess, 20);
    if (waited == WAIT_OBJECT_0) break;
    if (waited == WAIT_FAILED) {
      // Read before CloseHandle, which may overwrite the last error.
      const DWORD code = GetLastError();
      CloseHandle(info.hProcess);
      windows::throwLastError("wait " + windows::utf8(start.executable), code);
    }
    if (stop.stop_requested()) {
      TerminateProcess(info.hProcess, 1);
      // TerminateProcess returns before the child is gone, so wait for its end before reporting
      // the stop.
      WaitForSingleObject(info.hProcess, INFINITE);
      CloseHandle(info.hProcess);
      throw JobStopped();
    }
  }
  DWORD status = 0;
  GetExitCodeProcess(info.hProcess, &status);
  CloseHandle(info.hProcess);
  // Statuses above INT_MAX turn negative: 0xC0000005 becomes -1073741819.
  return static_cast<int>(status);
}

}  // namespace quorvalix::platform
