// What the run registers (the uninstall entry, the application key, the
// script's custom values) and the one removal the installer does: the
// rollback of a run that does not finish.

#include "InstallLog.h"
#include "Installf.h"
#include "Installrun.h"
#include "Installu.h"
#include "Registry.h"
#include "os/Files.h"
#include "os/Install.h"

void TInstallForm::WriteUninstallEntry(TRegistry& Registry) {
  const TInstData& Data = *InstData;
  const std::string& InstallDir = FFolders.InstallDir;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (Registry.OpenKey(UninstallKey(Data.ProductId), true)) {
    Registry.WriteString("DisplayName", Data.ProductName);
    Registry.WriteString("UninstallString", InstallDir + "Uninst.exe");
    const std::string Icon = FFolders.ExpandMacro(Data.Shortcuts[0].TargetPath);
    if (!Icon.empty() && IsExeName(Icon)) Registry.WriteString("DisplayIcon", Icon + ",0");
    Registry.WriteString("InstallLocation", InstallDir);
    Registry.WriteString("Publisher", Data.PublisherName);
    Registry.WriteInteger("VersionMajor", Data.MajorVersion);
    Registry.WriteInteger("VersionMinor", Data.MinorVersion);
    Registry.WriteString("DisplayVersion", std::to_string(Data.MajorVersion) + "." + std::to_string(Data.MinorVersion));
    Registry.WriteInteger("NoModify", 1);
    Registry.WriteInteger("NoRepair", 1);
    Registry.CloseKey();
  }
  if (!Data.RegistryKey.empty()) {
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (Registry.OpenKey("SOFTWARE\\" + Data.RegistryKey, true)) {
      Registry.WriteString("InstallDir", InstallDir);
      Registry.CloseKey();
    }
  }
}

void TInstallForm::WriteCustomValues(TRegistry& Registry) {
  const TInstData& Data = *InstData;
  std::string Key;
  switch (Data.RegRoot) {
    case 0:
      Registry.SetRootKey(HKEY_LOCAL_MACHINE);
      if (!Data.RegistryKey.empty()) {
        Key = "SOFTWARE\\" + Data.RegistryKey;
        if (!Data.RegSubKey.empty()) Key += "\\" + Data.RegSubKey;
      }
      break;
    case 2:
      Registry.SetRootKey(HKEY_CURRENT_USER);
      Key = Data.RegSubKey;
      break;
    case 3:
      Registry.SetRootKey(HKEY_CLASSES_ROOT);
      Key = Data.RegSubKey;
      break;
    default:  // 1, and any value the script should not hold
      Registry.SetRootKey(HKEY_LOCAL_MACHINE);
      Key = Data.RegSubKey;
      break;
  }
  if (Key.empty() || !Registry.OpenKey(Key, true)) return;
  for (const TRegValue& Value : Data.RegValues)
    if (!Value.Name.empty()) WriteRegValue(Registry, Value.Name, Value.Data, Value.Mode);
  Registry.CloseKey();
}

void TInstallForm::WriteRegValue(TRegistry& Registry, const std::string& Name, const std::string& Data, int Mode) {
  if (Mode == 0) {
    Registry.WriteString(Name, Data);
  } else if (Mode == 1) {
    Registry.WriteString(Name, FFolders.ExpandMacro(Data));
  }
}

void TInstallForm::RollBack() {
  InstallLog.Write("このインストールで書き込んだファイルとフォルダを削除します。");
  const int Count = int(FWrittenFiles.size());
  FAllPosition = 0;
  FFilePosition = 0;
  FFileLabelText = "ファイルを削除中です";
  ShowProgress();
  // Only what this run wrote goes, the last first: a file it replaced comes
  // back, and of a file written twice the first version returns before it
  // goes too.
  for (int I = 0; I < Count; ++I) {
    FAllPosition = I * 100 / Count;
    UpdateProgress();
    const TWrittenFile& File = FWrittenFiles[size_t(Count - 1 - I)];
    os::FileDelete(File.Path);
    if (!File.Backup.empty() && os::FileRename(File.Backup, File.Path))
      InstallLog.Write("元に戻しました: " + File.Path);
  }
  FEntryWriter.Finish();
  FFileLabelText = "フォルダを削除中です";
  ShowProgress();
  // The folders this run made, the last made (the deepest) first; only
  // empty ones can be removed, so a file the user put in one keeps it.
  for (auto Folder = FCreatedFolders.rbegin(); Folder != FCreatedFolders.rend(); ++Folder) os::RemoveFolder(*Folder);
  FWrittenFiles.clear();
  FCreatedFolders.clear();
}
