// The Windows demo game: the Quorvalix.exe of the game archives when the release service publishes
// for Windows. It does what the Linux one does: a small window titled "Quorvalix <release>"
// showing the release it belongs to (Data\release.txt beside it) and the options it read from
// .gameopts beside it, sized by the "scale" option, running until the window is closed, its Quit
// button is pressed or the process is ended. Without a window station it still runs until ended.
// Plain C and only system DLLs, so one static 64-bit build runs under wine as on Windows.
#define WIN32_LEAN_AND_MEAN
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define MAX_OPTIONS 64
#define QUIT_BUTTON 1

typedef struct {
  wchar_t key[128];
  wchar_t value[256];
} Option;

static wchar_t version[128] = L"unknown";
static Option options[MAX_OPTIONS];
static int optionCount;
static wchar_t shownOptions[MAX_OPTIONS * 400];
static HFONT headingFont;
static HFONT textFont;

// The folder of this program, with a trailing backslash.
static void ownFolder(wchar_t* folder, DWORD size) {
  DWORD length = GetModuleFileNameW(NULL, folder, size);
  if (length == 0 || length >= size) {
    wcscpy(folder, L".\\");
    return;
  }
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (slash) slash[1] = 0;
}

// The whole file as UTF-16 (it is written as UTF-8), or NULL when it cannot be read.
static wchar_t* readText(const wchar_t* file) {
  HANDLE handle =
      CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (handle == INVALID_HANDLE_VALUE) return NULL;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size) || size.QuadPart > 1 << 20) {
    CloseHandle(handle);
    return NULL;
  }
  char* bytes = malloc((size_t)size.QuadPart + 1);
  DWORD read = 0;
  BOOL ok = bytes && ReadFile(handle, bytes, (DWORD)size.QuadPart, &read, NULL);
  CloseHandle(handle);
  if (!ok) {
    free(bytes);
    return NULL;
  }
  const char* start = bytes;
  if (read >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) start += 3, read -= 3;
  int wide = MultiByteToWideChar(CP_UTF8, 0, start, (int)read, NULL, 0);
  wchar_t* text = malloc(((size_t)wide + 1) * sizeof(wchar_t));
  if (text) {
    MultiByteToWideChar(CP_UTF8, 0, start, (int)read, text, wide);
    text[wide] = 0;
  }
  free(bytes);
  return text;
}

// Copies at most size-1 characters of [from, from+length) into to.
static void copyPart(wchar_t* to, size_t size, const wchar_t* from, size_t length) {
  if (length >= size) length = size - 1;
  wmemcpy(to, from, length);
  to[length] = 0;
}

static void readVersion(const wchar_t* folder) {
  wchar_t file[MAX_PATH + 32];
  _snwprintf(file, MAX_PATH + 32, L"%lsData\\release.txt", folder);
  file[MAX_PATH + 31] = 0;
  wchar_t* text = readText(file);
  if (!text) return;
  size_t length = wcscspn(text, L"\r\n");
  while (length > 0 && text[length - 1] == L' ') length--;
  if (length > 0) copyPart(version, sizeof version / sizeof *version, text, length);
  free(text);
}

// The options as the launcher writes them: "--key=value" lines; a key given twice keeps its last
// value, and they are shown sorted by key, as the Linux game does.
static void readOptions(const wchar_t* folder) {
  wchar_t file[MAX_PATH + 32];
  _snwprintf(file, MAX_PATH + 32, L"%ls.gameopts", folder);
  file[MAX_PATH + 31] = 0;
  wchar_t* text = readText(file);
  if (!text) return;
  for (wchar_t* line = text; *line;) {
    size_t length = wcscspn(line, L"\n");
    wchar_t* next = line[length] ? line + length + 1 : line + length;
    if (length > 0 && line[length - 1] == L'\r') length--;
    wchar_t* equals = wmemchr(line, L'=', length);
    if (length >= 2 && line[0] == L'-' && line[1] == L'-' && equals) {
      Option option;
      copyPart(option.key, 128, line + 2, (size_t)(equals - line - 2));
      copyPart(option.value, 256, equals + 1, length - (size_t)(equals + 1 - line));
      int at = 0;
      while (at < optionCount && wcscmp(options[at].key, option.key) < 0) at++;
      if (at < optionCount && wcscmp(options[at].key, option.key) == 0) {
        options[at] = option;
      } else if (optionCount < MAX_OPTIONS) {
        memmove(&options[at + 1], &options[at], (size_t)(optionCount - at) * sizeof(Option));
        options[at] = option;
        optionCount++;
      }
    }
    line = next;
  }
  free(text);
}

static int scale(void) {
  for (int i = 0; i < optionCount; i++) {
    if (wcscmp(options[i].key, L"scale") != 0) continue;
    wchar_t* end;
    long value = wcstol(options[i].value, &end, 10);
    return end != options[i].value && value >= 1 && value <= 4 ? (int)value : 1;
  }
  return 1;
}

static void describeOptions(void) {
  size_t size = sizeof shownOptions / sizeof *shownOptions;
  wcscpy(shownOptions, L"Options (.gameopts):\r\n");
  if (optionCount == 0) wcscat(shownOptions, L"  none\r\n");
  for (int i = 0; i < optionCount; i++) {
    size_t used = wcslen(shownOptions);
    _snwprintf(shownOptions + used, size - used, L"  %ls = %ls\r\n", options[i].key,
               options[i].value);
    shownOptions[size - 1] = 0;
  }
}

static void layOut(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  HWND quit = GetDlgItem(window, QUIT_BUTTON);
  if (quit) MoveWindow(quit, 16, client.bottom - 16 - 30, client.right - 32, 30, TRUE);
}

static void paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, (HBRUSH)(COLOR_BTNFACE + 1));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));

  RECT area = {16, 16, client.right - 16, client.bottom - 16 - 30 - 8};
  HFONT previous = SelectObject(dc, headingFont);
  RECT heading = area;
  DrawTextW(dc, L"Quorvalix", -1, &heading, DT_CENTER | DT_SINGLELINE | DT_CALCRECT);
  heading.left = area.left;
  heading.right = area.right;
  DrawTextW(dc, L"Quorvalix", -1, &heading, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);

  SelectObject(dc, textFont);
  wchar_t line[160];
  _snwprintf(line, 160, L"version %ls", version);
  line[159] = 0;
  RECT under = {area.left, heading.bottom, area.right, area.bottom};
  RECT measured = under;
  DrawTextW(dc, line, -1, &measured, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  DrawTextW(dc, line, -1, &under, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);

  RECT list = {area.left, measured.bottom + 8, area.right, area.bottom};
  DrawTextW(dc, shownOptions, -1, &list, DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, previous);
  EndPaint(window, &paint);
}

static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: {
      HWND quit =
          CreateWindowExW(0, L"BUTTON", L"Quit", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0,
                          window, (HMENU)(INT_PTR)QUIT_BUTTON, GetModuleHandleW(NULL), NULL);
      SendMessageW(quit, WM_SETFONT, (WPARAM)textFont, TRUE);
      return 0;
    }
    case WM_SIZE:
      layOut(window);
      InvalidateRect(window, NULL, FALSE);
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == QUIT_BUTTON) DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole client area
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  wchar_t folder[MAX_PATH];
  ownFolder(folder, MAX_PATH);
  readVersion(folder);
  readOptions(folder);
  describeOptions();

  headingFont =
      CreateFontW(-22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  textFont =
      CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");

  WNDCLASSEXW windowClass = {0};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  windowClass.hIcon = LoadIconW(NULL, (LPCWSTR)IDI_APPLICATION);
  windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"QuorvalixDemoGame";

  wchar_t title[160];
  _snwprintf(title, 160, L"Quorvalix %ls", version);
  title[159] = 0;
  // The client area is sized as the Linux game's window content: 320 x 240 per step of scale.
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT frame = {0, 0, 320 * scale(), 240 * scale()};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = NULL;
  if (RegisterClassExW(&windowClass)) {
    window = CreateWindowExW(0, windowClass.lpszClassName, title, style, CW_USEDEFAULT,
                             CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                             NULL, NULL, instance, NULL);
  }
  if (!window) {
    // No window to show: wait to be ended, as the windowed game would.
    for (;;) Sleep(INFINITE);
  }
  ShowWindow(window, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
