#pragma once
// The codes Setup.exe ends with, with or without /S: 0 for an installed
// product, one code for each kind of failure, so a script that starts the
// installer can tell them apart (docs/command-line.md lists them).

enum TExitCode : int {
  ecSuccess = 0,             // installed
  ecBadCommandLine = 1,      // an option not understood, or the log file cannot be created
  ecCancelled = 2,           // the user stopped before or during the run
  ecUnsupportedWindows = 3,  // older than the NT family 5
  ecNotAdministrator = 4,
  ecAlreadyInstalled = 5,    // the product's uninstaller is registered
  ecAlreadyRunning = 6,      // another installer of the product runs
  ecDestinationRefused = 7,  // a destination check failed (silent)
  ecDataDamaged = 8,         // install data missing, unreadable or damaged
  ecDiskMissing = 9,         // a disk of the layout is not there (silent)
  ecWriteFailed = 10,        // a file, folder or registry value could not be written
  ecHandedOver = 11,         // the wizard goes on in a temporary copy (disk layout)
  ecUnexpected = 12,         // an error of no known kind
};

// A short Japanese description of the code, for the log.
const char* ExitCodeMeaning(TExitCode Code);
