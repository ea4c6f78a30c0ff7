#pragma once
// The installer's start-up: the version gate, the install information, the
// hand-over to an installed uninstaller, the multi-file relaunch from a
// temporary copy and one installer per product. The uninstaller starts its
// own temporary copy the same way.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/Process.h"

// Creates the wizard form and runs the message loop until the form closes.
using TRunWizard = std::function<void()>;

// The whole life of the installer process. Returns the exit code, always 0.
int RunInstaller(const TRunWizard& RunWizard);

// The relaunched copy's command line: the copy's path, the value of a handle
// to the first process and the starting executable's path.
std::string FormatRelaunchCommand(const std::string& CopyPath, os::TKernelHandle Handle, const std::string& StartPath);

// Copies the running program to a new file "QMX..." in the temporary folder
// and starts the copy with the relaunch command line, followed by Arguments
// when there are any; the copy is deleted at the next restart. Failures are
// not checked: the caller ends whatever happened, and the copy starts its
// work with WaitForFirstProcess.
void RelaunchFromTempCopy(const std::string& Arguments);

// Blocks until the process whose handle value HandleArgument holds (the
// relaunch command line's second part) has ended, then closes the handle.
void WaitForFirstProcess(const std::string& HandleArgument);
