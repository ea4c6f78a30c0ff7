#pragma once
// What the uninstaller knows before it removes anything: the install script
// its program carries, the scripts of earlier versions kept in the install
// folder, the install folder, and the system folders the scripts' macros
// name, expanded as the installer expands them.

#include <memory>
#include <string>
#include <vector>

#include "Folderguard.h"
#include "Installu.h"
#include "Instfunc.h"

enum TUninstallReady {
  urReady,
  urNoScript,         // the program carries no script
  urDamagedScript,    // a script, carried or kept, does not read back whole
  urFolderRefused,    // the install folder is none a product may have: FolderCheck says why
  urFolderElsewhere,  // the registry names another install folder than the uninstaller's own
};

class TUninstData {
public:
  // Reads the script carried by the program at Program (the running
  // Uninst.exe), takes the install folder from the application key's
  // "InstallDir" (without one: Program's folder) and checks it, then reads
  // the kept scripts "Uninst1.pak" ... of this product found there.
  TUninstallReady Load(const std::string& Program);

  // This version's script; only after a Load that got past urNoScript and
  // urDamagedScript for the carried script.
  const TInstData& Script() const { return *Scripts.front(); }

  std::string Program;
  std::vector<std::unique_ptr<TInstData>> Scripts;  // this version's, then the kept ones in their order
  std::vector<std::string> KeptScripts;             // the files the kept ones were read from
  TFolderTable Folders;                             // InstallDir: the install folder, with its backslash
  TFolderCheck FolderCheck = fcAccepted;

private:
  std::string RegisteredInstallDir() const;
};

extern TUninstData* UninstData;
