#pragma once
// Folders the uninstaller must never take for its product's.
//
// The script's "<INSTALLDIR>" paths expand against the install folder the
// registry names, so a folder edited there must not let them reach the
// system's files; and a folder record or shortcut folder that happens to
// be one the system names must not go even when it is empty.

#include <string>

#include "Instfunc.h"

enum TFolderCheck {
  fcAccepted,
  fcMalformed,     // not "X:\name\": relative, a network path, "." or ".." parts, characters no name holds
  fcDriveRoot,     // "X:\"
  fcSystemFolder,  // a folder the system names (the table of GetSystemFolders), or one holding such a folder
  fcInsideWindows  // the Windows folder's contents
};

// Whether Dir (with its trailing backslash) may be a product's install folder.
TFolderCheck CheckInstallFolder(const std::string& Dir, const TSystemFolders& Folders);

// Whether the folder Dir (with or without its trailing backslash) is a
// drive root, a folder of the table or holds one: such a folder stays.
bool IsSystemFolder(const std::string& Dir, const TSystemFolders& Folders);
