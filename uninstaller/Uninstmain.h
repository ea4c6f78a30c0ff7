#pragma once
// The uninstaller's start-up: its command line, the script it carries and
// the install folder it works in, one uninstaller per product, the question
// before anything goes, the removal with or without a window, and its own
// removal from a temporary copy once it has ended.
//
// The program in the install folder does the work. When the product has
// gone, it starts a copy of itself in the temporary folder (the installer's
// "QMX" relaunch) and ends; the copy waits for it to end, deletes Uninst.exe
// and removes the install folder when empty, and is itself deleted at the
// next restart, since nothing that runs can delete its own program.

#include <functional>

// Creates the form and runs the message loop until it closes.
using TRunForm = std::function<void()>;

// The whole life of the uninstaller process. Returns its exit code (Exitcode.h).
int RunUninstaller(const TRunForm& RunForm);
