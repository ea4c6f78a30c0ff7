#include "Uninstu.h"

#include "Oxpack.h"
#include "Oxwen.h"
#include "Registry.h"
#include "Sfxstream.h"
#include "SysUtils.h"

TUninstData* UninstData = nullptr;

namespace {

// A script goes only on a pack that is sound to its last byte: the pack's
// own CRC covers its table too, which the script entry's CRC does not.
bool LoadWhole(TInstData& Script) {
  return Script.MainPack->Opened() && Script.MainPack->VerifyPackCrc() && Script.LoadScript();
}

}  // namespace

TUninstallReady TUninstData::Load(const std::string& AProgram) {
  Program = AProgram;
  const std::string OwnFolder = ExtractFilePath(Program);
  TSFXStream* Carried = nullptr;
  try {
    Carried = new TSFXStream(Program);
  } catch (const EStreamError&) {
    return urNoScript;
  }
  if (Carried->Size() <= 0) {
    delete Carried;
    return urNoScript;
  }
  Scripts.push_back(std::make_unique<TInstData>(OwnFolder, Carried));
  if (!LoadWhole(*Scripts.front())) return urDamagedScript;

  GetSystemFolders(Folders.System, 0);
  Folders.InstallDir = RegisteredInstallDir();
  if (Folders.InstallDir.empty()) Folders.InstallDir = OwnFolder;
  FolderCheck = CheckInstallFolder(Folders.InstallDir, Folders.System);
  if (FolderCheck != fcAccepted) return urFolderRefused;
  // Only the uninstaller the product installed may remove it.
  if (!SameText(Folders.InstallDir, OwnFolder)) return urFolderElsewhere;

  for (int Number = 1; FileIsExist(Folders.InstallDir + KeptScriptName(Number)); ++Number) {
    const std::string Kept = Folders.InstallDir + KeptScriptName(Number);
    // Read whole: the file itself goes with the product, and an open one could not.
    auto* Stream = new TMemoryStream;
    try {
      Stream->LoadFromFile(Kept);
    } catch (const EStreamError&) {
      delete Stream;
      return urDamagedScript;
    }
    auto Earlier = std::make_unique<TInstData>(Folders.InstallDir, Stream);
    if (!LoadWhole(*Earlier)) return urDamagedScript;
    if (!SameText(Earlier->ProductId, Script().ProductId)) continue;  // another product's: left alone
    Scripts.push_back(std::move(Earlier));
    KeptScripts.push_back(Kept);
  }
  return urReady;
}

std::string TUninstData::RegisteredInstallDir() const {
  const std::string& Key = Script().RegistryKey;
  if (Key.empty()) return "";
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!Registry.OpenKey("SOFTWARE\\" + Key, false)) return "";
  return AddLastDelimiter(Registry.ReadString("InstallDir"));
}
