#pragma once
// The "Uninst.exe" entry of the main pack: the program the installer writes
// into the install folder and registers as the product's uninstaller.

#include <string>

#include "FileTime.h"
#include "Packer.h"
#include "Project.h"

struct TUninstaller {
  std::string Bytes;
  TFileTime Time;  // the entry's time: its source's, no later than SOURCE_DATE_EPOCH
};

// The uninstaller for this product as given: the project's
// (build.uninstaller) or the default one. EQvError when none is found.
TUninstaller PrepareUninstaller(const TProject& Project);

// Uninstaller carrying the product's script, the bytes of "Setup.dat" with
// the entry time Time, as the pack the uninstaller reads back (a pack made
// in the folder Stage, appended after the program's image; see
// docs/uninstaller.md). EQvError when the uninstaller cannot carry it: no
// Windows program, or one signed already (an unsigned one is signed after
// carrying, with [sign]).
std::string CarryingScript(const std::string& Uninstaller, const std::string& Script, const TFileTime& Time,
                           const std::string& Stage, TPackProgress& Progress);

// The plain installer executable: build.setup, or "Setup.exe" beside
// qvbuild, or the one of this source tree's Windows build. EQvError when
// none is found.
std::string InstallerStub(const TProject& Project);
