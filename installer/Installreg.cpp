// What the run registers (the uninstall entry, the application key, the
// script's custom values) and the one removal the installer does: the
// rollback after a cancel.

#include "Filerecord.h"
#include "InstallLog.h"
#include "Installf.h"
#include "Installrun.h"
#include "Installu.h"
#include "Oxwen.h"
#include "Registry.h"
#include "StringList.h"
#include "SysUtils.h"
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
  const TStringList& Records = *InstData->Records;
  const int Count = Records.Count();
  AllProgressBar->SetPosition(0);
  FileProgressBar->SetPosition(0);
  InstallFileLabel->SetCaption("ファイルを削除中です");
  Repaint();
  // Only files this run wrote go: a record the run had not reached may name
  // a file the user had before, and that one stays.
  for (int I = 0; I < Count; ++I) {
    AllProgressBar->SetPosition(I * 100 / Count);
    const std::string& Line = Records[I];
    std::string Name, Dest;
    uint32_t Size = 0;
    if (Line.empty() || Line[0] == 'D' || !ParseFileRecord(Line, Name, Size, Dest)) continue;
    Dest = FFolders.ExpandMacro(Dest);
    if (FWrittenFiles.count(UpperCase(Dest)) != 0 && FileIsExist(Dest)) os::FileDelete(Dest);
  }
  InstallFileLabel->SetCaption("フォルダを削除中です");
  Repaint();
  // Deepest first, as the script lists a folder before the folders inside
  // it; only empty folders can be removed.
  for (int I = Count - 1; I >= 0; --I) {
    const std::string& Line = Records[I];
    if (Line.size() <= 2 || Line[0] != 'D') continue;
    const std::string Path = CutLastDelimiter(FFolders.ExpandMacro(FolderRecordPath(Line)));
    if (FolderIsExist(Path)) os::RemoveFolder(Path);
  }
}
