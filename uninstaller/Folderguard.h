#pragma once
// The install folder the uninstaller works in, checked before anything is
// removed: the script's "<INSTALLDIR>" paths expand against it, so a folder
// edited into the registry must never let them reach the system's files.
// Which folders are the system's is the installer's own test
// (IsSystemFolder, Instfunc.h), which also keeps such a folder from being
// removed when a script names it.

#include <string>

#include "Instfunc.h"

enum TFolderCheck {
  fcAccepted,
  fcMalformed,     // not "X:\name\": relative, a network path, "." or ".." parts, characters no name holds
  fcDriveRoot,     // "X:\"
  fcSystemFolder,  // IsSystemFolder
};

// Whether Dir (with its trailing backslash) may be a product's install folder.
TFolderCheck CheckInstallFolder(const std::string& Dir, const TSystemFolders& Folders);
