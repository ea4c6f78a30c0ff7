#pragma once
// Control of the simulated folders, shell links and program starts (the
// seam os/Install.h). Folders are real folders of the simulated drives; a
// shell link is recorded and saved as a small file holding its target and
// working folder, so it exists where a real one would; programs are
// recorded, not run. Call ResetInstall beside sim::Reset.

#include <string>
#include <vector>

#include "os/Install.h"

namespace sim {

void ResetInstall();

struct TShellLinkCall {
  std::string Target;
  std::string WorkingFolder;
  std::string LinkPath;
};
// Every shell link saved, in order.
const std::vector<TShellLinkCall>& ShellLinks();
// The shell link object cannot be made, as when COM is not initialised.
void SetShellLinksFail(bool Fail);

// The date the machine's clock shows; 2000-01-01 after ResetInstall.
void SetLocalDate(const os::TLocalDate& Date);

struct TProgramStart {
  std::string Path;
  std::string Folder;
};
const std::vector<TProgramStart>& ProgramsStarted();

}  // namespace sim
