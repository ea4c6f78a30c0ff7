#pragma once
// The uninstaller's exit codes, for whoever runs it without a window (/S);
// docs/uninstaller.md lists them. (Setup.exe's are installer/ExitCodes.h.)

enum TUninstallExit : int {
  ueRemoved = 0,        // everything the product installed is gone
  ueUserFilesStay = 1,  // removed; files the user made stay, with their folders
  ueProductStays = 2,   // some of the product's files stayed; it stays registered, to be uninstalled again
  ueNotRemoved = 3,     // nothing removed: the script is missing or damaged, the install folder refused,
                        // the command line or the log file unusable
  ueBusy = 4,           // nothing removed: another uninstaller, or the installer, of the product runs
  ueCancelled = 5,      // nothing removed: the user answered No
};
