#pragma once
// The uninstaller's command line.
//
//   Uninst.exe [/S] [/LOG=FILE]
//
// /S removes without any window; /LOG=FILE writes what was removed into
// FILE. Options are case-insensitive. The temporary copy that removes the
// uninstaller itself is started with the relaunch arguments and /FINISH.

#include <string>
#include <vector>

struct TUninstallOptions {
  bool Silent = false;
  std::string LogFile;
  // The temporary copy's work: Arguments hold the handle of the first
  // process, the uninstaller to delete and the folders to remove when empty.
  bool Finish = false;
  std::vector<std::string> Arguments;  // everything that is no option, in order
  std::string Unknown;                 // the first option not known; empty when none
};

TUninstallOptions ParseOptions(const std::vector<std::string>& Args);
