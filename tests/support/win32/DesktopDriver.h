#pragma once
// The desktop as a driver program sees it, beside the window messages of
// WindowDriver.h: programs it starts and waits for, the running processes
// by their image paths, and every visible top window of a class. Windows
// only; no <windows.h> needed.

#include <string>
#include <vector>

#include "WindowDriver.h"

namespace driver {

// A program this driver started.
using TProcess = void*;

// Starts "Path" (quoted), followed by Arguments as they stand (quote what
// needs it), with Folder as its current folder; nullptr when it did not start.
TProcess StartProgram(const std::string& Path, const std::string& Folder, const std::string& Arguments = "");
// Why the last StartProgram of this thread returned nullptr, as the system
// says it ("error 32"), for a test's message.
std::string StartError();
// True once the program has ended, waiting at most TimeoutMs.
bool WaitForExit(TProcess Process, int TimeoutMs);
// The code the program ended with; only meaningful once it has ended.
unsigned long ExitCodeOf(TProcess Process);
// The program's process ID.
unsigned long ProgramId(TProcess Process);
void CloseProcess(TProcess Process);

struct TProcessInfo {
  unsigned long Id = 0;
  std::string ImagePath;  // full path; empty when the process cannot be opened
};
std::vector<TProcessInfo> RunningProcesses();
// Ends a process at once, as the task manager does; false when it could not.
bool EndProcess(unsigned long Id);
// The process that owns the window.
unsigned long ProcessIdOf(TWindow Window);

// Every visible top-level window of the class, in Z order.
std::vector<TWindow> TopWindows(const std::string& ClassName);
// Every visible top-level window of the process, whatever its class.
std::vector<TWindow> VisibleWindowsOf(unsigned long ProcessId);

}  // namespace driver
