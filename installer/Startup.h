#pragma once
// The installer's start-up: the version gate, the install information, the
// hand-over to an installed uninstaller, the multi-file relaunch from a
// temporary copy and one installer per product.

#include <cstdint>
#include <functional>
#include <string>

#include "os/Process.h"

// Creates the wizard form and runs the message loop until the form closes.
using TRunWizard = std::function<void()>;

// The whole life of the installer process. Returns the exit code, always 0.
int RunInstaller(const TRunWizard& RunWizard);

// The relaunched copy's command line: the copy's path, the value of a handle
// to the first process and the starting executable's path.
std::string FormatRelaunchCommand(const std::string& CopyPath, os::TKernelHandle Handle,
                                  const std::string& StartPath);
