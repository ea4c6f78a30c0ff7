#pragma once
// Control of the simulated process: what the program is told about itself
// and what it did to processes, handles, mutexes, COM and temporary files.
// Nothing is started or waited for; every call is recorded, in order, as
// one line such as "StartProcess \"C:\\Temp\\QMX1.tmp\" 100 \"D:\\Setup.exe\"".
// Temporary files and copies are real files of the simulated drives.

#include <string>
#include <vector>

namespace sim {

// Back to the start: module "C:\Setup\Setup.exe", no arguments, no mutex
// held elsewhere, nothing recorded. Handles are numbered from 100 on. (The
// temporary folder is sim::SetTempFolder's, platform/sim/SimSystem.h.)
void ResetProcess();

void SetModuleFileName(const std::string& Path);
void SetCommandArguments(const std::vector<std::string>& Arguments);
// A mutex of that name is held by another process, so opening it succeeds.
void HoldMutexElsewhere(const std::string& Name);

const std::vector<std::string>& ProcessCalls();

}  // namespace sim
