#include "platform/process.hpp"

#include <windows.h>

#include "platform/windows/command_line.hpp"
#include "platform/windows/win32.hpp"

namespace quorvalix::platform {

void startProcess(const ProcessStart& start) {
  std::vector<std::wstring> arguments;
  for (const auto& a : start.arguments) arguments.push_back(windows::widen(a));
  // CreateProcessW may write into the command line, so it gets a buffer of its own.
  std::wstring line = windows::commandLine(start.executable.wstring(), arguments);
  const std::wstring folder = start.workingFolder.wstring();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(start.executable.c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    windows::throwLastError("start " + windows::utf8(start.executable));
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

}  // namespace quorvalix::platform
