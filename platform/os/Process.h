#pragma once
// What a program needs about itself and other processes: its own path and
// arguments, the current folder, kernel handles, starting a process, waiting
// for one, named mutexes and COM (see os/Files.h for how the seam works).

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// A kernel object handle. 0 is no handle; values fit in 32 bits, as Windows
// promises for handles passed between processes.
using TKernelHandle = intptr_t;

// The full path of the running executable.
std::string ModuleFileName();
// The command-line arguments after the program name, quotes removed.
std::vector<std::string> CommandArguments();

bool SetCurrentFolder(const std::string& Folder);

// An inheritable handle to this process that can only be waited on; 0 on failure.
TKernelHandle OpenOwnProcessForWait();
// Starts CommandLine (program path first) with handle inheritance on, in
// this process's environment and current folder. False when it did not start.
bool StartProcess(const std::string& CommandLine);
// Blocks until the object is signalled (a process: until it has ended).
void WaitForHandle(TKernelHandle Handle);
void CloseKernelHandle(TKernelHandle Handle);

// A handle to the mutex of that name when one exists, else 0. Not inheritable.
TKernelHandle OpenNamedMutex(const std::string& Name);
// Creates the mutex (or opens it when it appeared meanwhile), not owned; 0 on failure.
TKernelHandle CreateNamedMutex(const std::string& Name);
// The same, and Existed tells whether another process had made it first:
// the one answer that cannot go stale between asking and creating.
TKernelHandle CreateNamedMutex(const std::string& Name, bool& Existed);
void ReleaseNamedMutex(TKernelHandle Handle);

// COM for this thread; every successful InitializeCom is paired with UninitializeCom.
bool InitializeCom();
void UninitializeCom();

}  // namespace os
