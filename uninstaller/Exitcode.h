#pragma once
// The uninstaller's exit codes, for whoever runs it without a window (/S).

enum TExitCode : int {
  ecRemoved = 0,        // everything the product installed is gone
  ecUserFilesStay = 1,  // removed; files the user made stay, with their folders
  ecProductStays = 2,   // some of the product's files stayed; it stays registered, to be uninstalled again
  ecNotRemoved = 3,     // nothing removed: the script is missing or damaged, the install folder refused,
                        // the command line or the log file unusable
  ecBusy = 4,           // nothing removed: another uninstaller, or the installer, of the product runs
  ecCancelled = 5,      // nothing removed: the user answered No
};
