#pragma once
// The "Uninst.exe" entry of the main pack: the program the installer writes
// into the install folder and registers as the product's uninstaller.

#include <string>

#include "FileTime.h"
#include "Project.h"

struct TUninstaller {
  std::string Bytes;
  TFileTime Time;  // the entry's time: its source's, no later than SOURCE_DATE_EPOCH
};

// The uninstaller for this product. Today it is the project's uninstaller
// (build.uninstaller) or the default one as it is; the script is passed so
// that an uninstaller carrying the product's "Setup.dat" can be made here.
// EQvError when none is found.
TUninstaller PrepareUninstaller(const TProject& Project, const std::string& Script);

// The plain installer executable: build.setup, or "Setup.exe" beside
// qvbuild, or the one of this source tree's Windows build. EQvError when
// none is found.
std::string InstallerStub(const TProject& Project);
