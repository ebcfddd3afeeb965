// A stand-in for powershell.exe in the end-to-end test of quorvalix.exe under wine, whose own
// powershell.exe is a stub that prints nothing. It answers the two game-process scripts the
// launcher sends (platform/windows/powershell_scripts.cpp) from Windows' process list instead of
// CIM: a process matches when its name is one of the script's names and its executable lies under
// the script's folder pattern. The id query prints the ids; the stop ends each process and waits
// for it. Any other script is refused with exit status 1, so a changed query fails the test
// instead of reading as "no game running".
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::wstring_view kQueryStart = L"Get-CimInstance Win32_Process | Where-Object { @(";
constexpr std::wstring_view kListIds = L" | Select-Object -ExpandProperty ProcessId";
constexpr std::wstring_view kStopEach =
    L" | ForEach-Object { Stop-Process -Id $_.ProcessId -Force }";

int refuse(const char* why) {
  std::fprintf(stderr, "powershell stand-in: %s\n", why);
  return 1;
}

// The script's single-quoted texts in order, '' read as one apostrophe.
std::vector<std::wstring> quotedTexts(std::wstring_view script) {
  std::vector<std::wstring> texts;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != L'\'') continue;
    std::wstring text;
    for (++i; i < script.size(); ++i) {
      if (script[i] != L'\'') {
        text += script[i];
      } else if (i + 1 < script.size() && script[i + 1] == L'\'') {
        text += L'\'';
        ++i;
      } else {
        break;
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

bool sameText(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 || std::wstring_view(argv[1]) != L"-NoProfile" ||
      std::wstring_view(argv[2]) != L"-Command") {
    return refuse("expected -NoProfile -Command <script>");
  }
  const std::wstring_view script = argv[3];
  const bool stop = script.ends_with(kStopEach);
  if (!script.starts_with(kQueryStart) || (!stop && !script.ends_with(kListIds))) {
    return refuse("not a game-process script");
  }
  std::vector<std::wstring> names = quotedTexts(script);
  // The last text is the folder pattern, "folder\*" with wildcards escaped by backticks.
  if (names.size() < 2 || !names.back().ends_with(L"\\*")) return refuse("no folder pattern");
  std::wstring folder;
  const std::wstring pattern = names.back().substr(0, names.back().size() - 1);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == L'`' && i + 1 < pattern.size()) ++i;
    folder += pattern[i];
  }
  names.pop_back();

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return refuse("no process list");
  int status = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    bool named = false;
    for (const std::wstring& name : names) named = named || sameText(name, entry.szExeFile);
    if (!named) continue;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                    entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[4096];
    DWORD length = 4096;
    if (QueryFullProcessImageNameW(process, 0, image, &length) && length > folder.size() &&
        sameText(std::wstring_view(image, folder.size()), folder)) {
      if (!stop) {
        std::printf("%lu\r\n", entry.th32ProcessID);
      } else if (!TerminateProcess(process, 1) || WaitForSingleObject(process, 10000) != 0) {
        status = 1;
      }
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return status;
}
