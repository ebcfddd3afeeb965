/*
 * Runs a PowerShell script to its end and returns its standard output as UTF-8. The program is
 * looked up on PATH, then started with a pipe for its output and NUL for its input and errors. The
 * caller blocks while the pipe is drained and the process exits; a failed start or a nonzero exit
 * status becomes an exception.
 */
#include "platform/windows/powershell.hpp"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/windows/command_line.hpp"
#include "platform/windows/win32.hpp"

namespace quorvalix::platform::windows {

namespace {

// Owns one Windows handle and closes it on every way out, exceptions included. Both null and
// `INVALID_HANDLE_VALUE` count as empty, because `CreateFileW` reports failure with the latter.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  // Lets a system call fill in the handle. Whatever is already held would be overwritten without
  // being closed, so use it on an empty object only.
  HANDLE* receive() { return &handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void close() {
    if (valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::wstring environmentVariable(const wchar_t* name) {
  std::wstring value(1024, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // On success the length leaves out the terminating null; when the buffer is too small it
    // includes it. A value of 1024 characters first yields 1025, and the second call then fits. An
    // undefined variable yields 0 and so an empty string.
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

// The program's full path from the folders of PATH, in order. Only PATH is searched: never the
// current folder, where anyone could have put a program of that name.
std::wstring findOnPath(const std::wstring& program) {
  const std::wstring path = environmentVariable(L"PATH");
  // The last entry moves `start` past the end: for `A;B`, of size 3, it goes 0, 2, 4 and the loop
  // stops.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    // Empty entries, as in `A;;B`, must be skipped before `back()` is called, which needs at least
    // one character.
    if (folder.empty()) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    const std::wstring candidate = folder + program + L".exe";
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return candidate;
    }
  }
  throwLastError("start " + narrow(program), ERROR_FILE_NOT_FOUND);
}

// PowerShell writes redirected output in the OEM code page.
std::string utf8FromOem(const std::string& bytes) {
  if (bytes.empty()) return {};
  // The first call only measures. The byte count is passed explicitly, so no terminating null is
  // included in the result.
  const int length =
      MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      length);
  return narrow(wide);
}

}  // namespace

std::string runPowerShell(const std::string& script) {
  const std::wstring program = findOnPath(L"powershell");
  // Kept in a modifiable string because `CreateProcessW` may write to its command line buffer.
  std::wstring line = commandLine(program, {L"-NoProfile", L"-Command", widen(script)});

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreatePipe(readEnd.receive(), writeEnd.receive(), &inheritable, 0)) {
    throwLastError("create pipe");
  }
  // The pipe was created with both ends inheritable; the child needs only the write end.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!nul.valid()) throwLastError("open NUL");

  // Only these handles are passed on, so a query started at the same time on another thread never
  // keeps this pipe open.
  HANDLE inherited[] = {writeEnd.get(), nul.get()};
  SIZE_T size = 0;
  // This call is expected to fail: it only reports the size the attribute list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> buffer(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    throwLastError("start powershell");
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul.get();
  startup.StartupInfo.hStdOutput = writeEnd.get();
  startup.StartupInfo.hStdError = nul.get();
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION info{};
  // The list refers to `inherited` rather than copying it, so the array must live until the list
  // is deleted.
  BOOL started = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           inherited, sizeof inherited, nullptr, nullptr);
  if (started) {
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                             &startup.StartupInfo, &info);
  }
  // Read before the cleanup below, which could change the last error.
  const DWORD startError = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) throwLastError("start powershell", startError);
  Handle process(info.hProcess);
  CloseHandle(info.hThread);
  // Only PowerShell holds the write end now, so reading ends when it does.
  writeEnd.close();

  std::string output;
  char chunk[4096];
  DWORD got = 0;
  // Draining comes before waiting: a child blocked on a full pipe would never exit. Once the write
  // end is closed everywhere, `ReadFile` fails and the loop ends.
  while (ReadFile(readEnd.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
    output.append(chunk, got);
  }
  WaitForSingleObject(process.get(), INFINITE);
  DWORD status = 0;
  if (!GetExitCodeProcess(process.get(), &status)) throwLastError("wait for powershell");
  if (status != 0) {
    throw std::runtime_error("powershell exited with status " + std::to_string(status));
  }
  // Converted in one piece, so a multibyte character split between two chunks stays whole.
  return utf8FromOem(output);
}

}  // namespace quorvalix::platform::windows
