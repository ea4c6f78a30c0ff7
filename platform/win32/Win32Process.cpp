/*
 * Wraps Win32 calls for processes, mutexes, COM and files behind plain functions that take UTF-8
 * text and integer handles. Text goes through Wide on the way in and Narrow on the way out, and
 * failure comes back as false, an empty result or a zero handle. Handles returned here belong to
 * the caller, who ends them with CloseKernelHandle.
 */
#include "win32/Win.h"

#include <objbase.h>
#include <shellapi.h>

#include "os/FileCopy.h"
#include "os/Process.h"

namespace {

HANDLE ToHandle(os::TKernelHandle Handle) { return reinterpret_cast<HANDLE>(Handle); }
os::TKernelHandle FromHandle(HANDLE Handle) { return reinterpret_cast<os::TKernelHandle>(Handle); }

}  // namespace

namespace os {

std::string ModuleFileName() {
  // Grows past MAX_PATH so that a long install path still comes back whole.
  std::wstring Buffer(MAX_PATH, L'\0');
  for (;;) {
    // A return equal to the buffer size means the path was cut: with 300 characters the first call
    // returns 260, so the buffer doubles to 520 and the second returns 300.
    const DWORD Length = GetModuleFileNameW(nullptr, Buffer.data(), DWORD(Buffer.size()));
    if (Length == 0) return "";
    if (Length < Buffer.size()) return Narrow(Buffer.data(), Length);
    Buffer.resize(Buffer.size() * 2);
  }
}

std::vector<std::string> CommandArguments() {
  int Count = 0;
  LPWSTR* Arguments = CommandLineToArgvW(GetCommandLineW(), &Count);
  std::vector<std::string> Result;
  if (!Arguments) return Result;
  for (int I = 1; I < Count; ++I) Result.push_back(Narrow(Arguments[I], wcslen(Arguments[I])));
  LocalFree(Arguments);
  return Result;
}

bool SetCurrentFolder(const std::string& Folder) { return SetCurrentDirectoryW(Wide(Folder).c_str()) != 0; }

TKernelHandle OpenOwnProcessForWait() {
  // The handle is inheritable, and StartProcess lets children inherit, so a child given its value
  // can wait for this process to end.
  return FromHandle(OpenProcess(SYNCHRONIZE, TRUE, GetCurrentProcessId()));
}

bool StartProcess(const std::string& CommandLine) {
  std::wstring Line = Wide(CommandLine);  // CreateProcessW may write into it
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Process))
    return false;
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return true;
}

void WaitForHandle(TKernelHandle Handle) { WaitForSingleObject(ToHandle(Handle), INFINITE); }
void CloseKernelHandle(TKernelHandle Handle) { CloseHandle(ToHandle(Handle)); }

TKernelHandle OpenNamedMutex(const std::string& Name) {
  return FromHandle(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, Wide(Name).c_str()));
}

TKernelHandle CreateNamedMutex(const std::string& Name, bool& Existed) {
  const HANDLE Mutex = CreateMutexW(nullptr, FALSE, Wide(Name).c_str());
  // CreateMutexW also succeeds when the name exists; only the last error tells, so read it before
  // another call changes it.
  Existed = Mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  return FromHandle(Mutex);
}

TKernelHandle CreateNamedMutex(const std::string& Name) {
  bool Existed = false;
  return CreateNamedMutex(Name, Existed);
}

void ReleaseNamedMutex(TKernelHandle Handle) { ReleaseMutex(ToHandle(Handle)); }

bool InitializeCom() { return SUCCEEDED(CoInitialize(nullptr)); }
void UninitializeCom() { CoUninitialize(); }

std::string CreateTempFile(const std::string& Folder, const std::string& Prefix) {
  wchar_t Buffer[MAX_PATH];
  // Passing 0 makes the system choose an unused name and create the empty file.
  if (GetTempFileNameW(Wide(Folder).c_str(), Wide(Prefix).c_str(), 0, Buffer) == 0) return "";
  return Narrow(Buffer, wcslen(Buffer));
}

bool CopyFileOver(const std::string& From, const std::string& To) {
  return CopyFileW(Wide(From).c_str(), Wide(To).c_str(), FALSE) != 0;
}

bool DeleteAtRestart(const std::string& Path) {
  return MoveFileExW(Wide(Path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace os
