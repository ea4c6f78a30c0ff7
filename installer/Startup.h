#pragma once
// The installer's start-up: the command line and the log, the version
// gate, the install information, the hand-over to an installed
// uninstaller, the multi-file relaunch from a temporary copy and one
// installer per product. The uninstaller starts its own temporary copy the
// same way.

#include <cstdint>
#include <functional>
#include <string>

#include "os/Process.h"

// What the command line asks for (docs/command-line.md).
struct TSetupOptions {
  bool Silent = false;  // /S: no window and no question
  std::string Folder;   // /D=FOLDER: the install folder in place of the script's default
  std::string LogFile;  // /LOG=FILE
};

// Creates the wizard form and runs it: the message loop until the form
// closes or, with Options.Silent, the installation at once without a
// window. The outcome is left in Application->ExitCode.
using TRunWizard = std::function<void(const TSetupOptions& Options)>;

// The whole life of the installer process. Returns its exit code (ExitCodes.h).
int RunInstaller(const TRunWizard& RunWizard);

// The relaunched copy's command line: the copy's path, the value of a handle
// to the first process and the starting executable's path, then the user's
// options (already quoted, or empty).
std::string FormatRelaunchCommand(const std::string& CopyPath, os::TKernelHandle Handle, const std::string& StartPath,
                                  const std::string& Options);

// Copies the running program to a new file "QMX..." in the temporary folder
// and starts the copy with the relaunch command line and Options; the copy
// is deleted at the next restart. The log is closed first, for the copy to
// carry it on. True when the copy started; this process ends either way,
// and the copy starts its work with WaitForFirstProcess.
bool RelaunchFromTempCopy(const std::string& Options);

// Blocks until the process whose handle value HandleArgument holds (the
// relaunch command line's second part) has ended, then closes the handle.
void WaitForFirstProcess(const std::string& HandleArgument);
