#pragma once
// Path macros and the system folder table.
//
// A path from the install script may begin with a folder name in angle
// brackets ("<INSTALLDIR>Data\"); ExpandMacro replaces it by the folder the
// table holds. Texts are UTF-8; every test here looks at single bytes, which
// is safe because no byte of a UTF-8 sequence can be a "\", ":" or ">".

#include <array>
#include <string>

#include "os/Shell.h"

// The seventeen folders the system names, in the order GetSystemFolders fills them.
enum TSystemFolder {
  sfProgramFiles,
  sfDesktop,
  sfStartMenu,
  sfPrograms,
  sfStartup,
  sfMyDocument,
  sfFavorites,
  sfAppData,
  sfLocalAppData,
  sfCommonDesktop,
  sfCommonStartMenu,
  sfCommonPrograms,
  sfCommonStartup,
  sfCommonFavorites,
  sfCommonAppData,
  sfWindows,
  sfSystem,
};

constexpr int SystemFolderCount = 17;
using TSystemFolders = std::array<std::string, SystemFolderCount>;

// The eighteen macro names: "INSTALLDIR", then the system folders in table order.
extern const std::array<const char*, SystemFolderCount + 1> MacroNames;

// The wizard form's folder table: the install folder and the system folders.
// Every non-empty entry ends with a backslash.
class TFolderTable {
public:
  std::string InstallDir;  // "INSTALLDIR": the folder the user chose
  TSystemFolders System;   // filled by GetSystemFolders

  // The entry a macro name (already upper case) addresses, or null.
  const std::string* Find(const std::string& Name) const;

  // Replaces a leading "<NAME>" by its entry; an unknown name is dropped,
  // a text without a well-formed leading macro is returned unchanged.
  std::string ExpandMacro(const std::string& Text) const;

  // Fills the system folders, then sets InstallDir from the script's
  // default folder. InstallDir is cleared first, so a default folder that
  // begins with "<INSTALLDIR>" expands against an empty entry.
  void InitFolders(os::TWindowHandle Owner, const std::string& DefaultDir);
};

// Asks the system for every folder of the table, each source in turn until
// one answers (see the table in Instfunc.cpp). A folder nothing can name
// stays empty; nothing is reported.
void GetSystemFolders(TSystemFolders& Folders, os::TWindowHandle Owner);

// Removes a backslash right after a leading macro ("<INSTALLDIR>\a" gives
// "<INSTALLDIR>a"), unless it is the last character.
std::string CutMacroDelimiter(const std::string& Text);

// CutMacroDelimiter, then drops one trailing backslash except after a drive
// colon, so "C:\" stays a drive root.
std::string CutLastDelimiter(const std::string& Text);

// CutMacroDelimiter, then appends a backslash unless the text is empty or
// already ends with "\" or ">" (a bare macro's entry ends with one itself).
std::string AddLastDelimiter(const std::string& Text);

// Whether a product may not have Dir (with or without its trailing
// backslash) for its own folder, nor remove it: a drive root, the Windows
// and system folders and what lies inside them, a folder of the table or
// one holding such a folder (the profiles above the desktop ...), and the
// user's profile, the 32-bit and the common program folders. Case does not
// count.
bool IsSystemFolder(const std::string& Dir, const TSystemFolders& Folders);
