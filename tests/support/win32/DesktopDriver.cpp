/*
 * Starts and ends programs and lists processes and top windows through Win32 calls. StartProgram
 * hands out an open process handle, which the wait, exit code and ID functions take and which the
 * caller releases once with CloseProcess. Window lists come from EnumWindows, whose callback
 * appends matches to a search record on the caller's stack. That works because EnumWindows returns
 * only after the last callback.
 */
#include "DesktopDriver.h"
#include "win32/Win.h"

#include <tlhelp32.h>

namespace {

HWND H(driver::TWindow Window) { return static_cast<HWND>(Window); }

struct TClassSearch {
  std::wstring Class;
  std::vector<driver::TWindow> Found;
};

struct TProcessSearch {
  DWORD Id;
  std::vector<driver::TWindow> Found;
};

BOOL CALLBACK CollectProcessWindow(HWND Window, LPARAM Data) {
  auto* Search = reinterpret_cast<TProcessSearch*>(Data);
  DWORD Owner = 0;
  GetWindowThreadProcessId(Window, &Owner);
  if (Owner == Search->Id && IsWindowVisible(Window)) Search->Found.push_back(Window);
  return TRUE;
}

BOOL CALLBACK CollectTopWindow(HWND Window, LPARAM Data) {
  auto* Search = reinterpret_cast<TClassSearch*>(Data);
  wchar_t Class[64] = {};
  GetClassNameW(Window, Class, 64);
  if (IsWindowVisible(Window) && Search->Class == Class) Search->Found.push_back(Window);
  return TRUE;
}

std::string ImagePathOf(DWORD Id) {
  HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (Process == nullptr) return "";
  wchar_t Path[MAX_PATH * 2] = {};
  // Goes in as the buffer's room and comes back as the path's length without the null, so C:\a.exe
  // gives Narrow 8 characters.
  DWORD Length = MAX_PATH * 2;
  const bool Known = QueryFullProcessImageNameW(Process, 0, Path, &Length) != 0;
  CloseHandle(Process);
  return Known ? Narrow(Path, Length) : "";
}

}  // namespace

namespace driver {

namespace {

thread_local DWORD LastStartError = 0;

}  // namespace

TProcess StartProgram(const std::string& Path, const std::string& Folder, const std::string& Arguments) {
  // CreateProcessW may write into the line.
  std::wstring Line = Wide("\"" + Path + "\"" + (Arguments.empty() ? "" : " " + Arguments));
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  // With no application name, the system takes the program from the first token of Line; the
  // quotes keep a path such as C:\My Tools\a.exe in one piece.
  if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, Wide(Folder).c_str(), &Startup,
                      &Process)) {
    LastStartError = GetLastError();
    return nullptr;
  }
  CloseHandle(Process.hThread);
  return Process.hProcess;
}

std::string StartError() { return "error " + std::to_string(LastStartError); }

bool WaitForExit(TProcess Process, int TimeoutMs) {
  // A TimeoutMs of 0 only asks for the present state, and -1 becomes 0xFFFFFFFF, which is
  // INFINITE.
  return WaitForSingleObject(static_cast<HANDLE>(Process), static_cast<DWORD>(TimeoutMs)) == WAIT_OBJECT_0;
}

unsigned long ExitCodeOf(TProcess Process) {
  DWORD Code = 0;
  // Gives 259 (STILL_ACTIVE) while the program runs, so call WaitForExit first.
  GetExitCodeProcess(static_cast<HANDLE>(Process), &Code);
  return Code;
}

unsigned long ProgramId(TProcess Process) { return GetProcessId(static_cast<HANDLE>(Process)); }

void CloseProcess(TProcess Process) { CloseHandle(static_cast<HANDLE>(Process)); }

std::vector<TProcessInfo> RunningProcesses() {
  std::vector<TProcessInfo> Found;
  HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (Snapshot == INVALID_HANDLE_VALUE) return Found;
  PROCESSENTRY32W Entry{};
  // Process32FirstW fails unless dwSize is set.
  Entry.dwSize = sizeof Entry;
  for (BOOL More = Process32FirstW(Snapshot, &Entry); More; More = Process32NextW(Snapshot, &Entry))
    Found.push_back(TProcessInfo{Entry.th32ProcessID, ImagePathOf(Entry.th32ProcessID)});
  CloseHandle(Snapshot);
  return Found;
}

bool EndProcess(unsigned long Id) {
  HANDLE Process = OpenProcess(PROCESS_TERMINATE, FALSE, Id);
  if (Process == nullptr) return false;
  // Only starts the ending: the process may still be listed for a moment after this returns. Its
  // exit code becomes 1.
  const bool Ended = TerminateProcess(Process, 1) != 0;
  CloseHandle(Process);
  return Ended;
}

unsigned long ProcessIdOf(TWindow Window) {
  // Stays 0 when the window no longer exists.
  DWORD Id = 0;
  GetWindowThreadProcessId(H(Window), &Id);
  return Id;
}

std::vector<TWindow> TopWindows(const std::string& ClassName) {
  TClassSearch Search{Wide(ClassName), {}};
  EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

std::vector<TWindow> VisibleWindowsOf(unsigned long ProcessId) {
  TProcessSearch Search{ProcessId, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

}  // namespace driver
