// What the run registers (the uninstall entry, the application key, the
// script's custom values) and the one removal the installer does: the
// rollback after a cancel.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Filerecord.h"
#include "InstallLog.h"
#include "Installf.h"
#include "Installrun.h"
#include "Installu.h"
#include "Oxpack.h"
#include "Oxwen.h"
#include "Registry.h"
#include "Sfxstream.h"
#include "StringList.h"
#include "SysUtils.h"
#include "os/Files.h"
#include "os/Install.h"

namespace {

// "20240131": the form the list of installed programs reads.
std::string DateText(const os::TLocalDate& Date) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%04d%02d%02d", Date.Year, Date.Month, Date.Day);
  return Text;
}

// KiB, rounded up, as the list of installed programs shows sizes.
int32_t SizeInKiB(uint64_t Bytes) { return static_cast<int32_t>((Bytes + 1023) / 1024); }

}  // namespace

uint64_t TInstallForm::InstalledBytes() const {
  const TStringList& Records = *InstData->Records;
  uint64_t Bytes = 0;
  for (int I = 0; I < Records.Count(); ++I) {
    const std::string& Line = Records[I];
    std::string Name, Dest;
    uint32_t Size = 0;
    if (!Line.empty() && Line[0] != 'D' && ParseFileRecord(Line, Name, Size, Dest)) Bytes += Size;
  }
  return Bytes;
}

void TInstallForm::WriteUninstallEntry(TRegistry& Registry, int64_t UninstallerSize) {
  const TInstData& Data = *InstData;
  const std::string& InstallDir = FFolders.InstallDir;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (Registry.OpenKey(UninstallKey(Data.ProductId), true)) {
    Registry.WriteString("DisplayName", Data.ProductName);
    // A main pack without an uninstaller leaves nothing to point at.
    if (UninstallerSize >= 0) Registry.WriteString("UninstallString", InstallDir + "Uninst.exe");
    const std::string Icon = FFolders.ExpandMacro(Data.Shortcuts[0].TargetPath);
    if (!Icon.empty() && IsExeName(Icon)) Registry.WriteString("DisplayIcon", Icon + ",0");
    Registry.WriteString("InstallLocation", InstallDir);
    Registry.WriteString("Publisher", Data.PublisherName);
    Registry.WriteInteger("VersionMajor", Data.MajorVersion);
    Registry.WriteInteger("VersionMinor", Data.MinorVersion);
    Registry.WriteString("DisplayVersion", std::to_string(Data.MajorVersion) + "." + std::to_string(Data.MinorVersion));
    Registry.WriteInteger("NoModify", 1);
    Registry.WriteInteger("NoRepair", 1);
    Registry.WriteInteger("EstimatedSize",
                          SizeInKiB(InstalledBytes() + uint64_t(std::max<int64_t>(UninstallerSize, 0))));
    Registry.WriteString("InstallDate", DateText(os::GetLocalDate()));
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

void TInstallForm::KeepInstalledScript() {
  const std::string Installed = FFolders.InstallDir + "Uninst.exe";
  if (!FileIsExist(Installed)) return;
  std::unique_ptr<TSFXStream> Carried;
  try {
    Carried = std::make_unique<TSFXStream>(Installed);
  } catch (const EStreamError&) {
    return;  // an uninstaller that cannot be read carries nothing to keep
  }
  {
    TOxPack Pack;
    const bool HasScript = Pack.LoadPackStream(Carried.get()) && Pack.CheckFileName("Setup.dat") >= 0;
    Pack.EndPack();
    if (!HasScript) return;
  }
  int Number = 1;
  while (FileIsExist(FFolders.InstallDir + KeptScriptName(Number))) ++Number;
  const std::string Kept = FFolders.InstallDir + KeptScriptName(Number);
  bool Saved = false;
  try {
    TFileStream Copy(Kept, fmCreate);
    Copy.CopyFrom(*Carried, 0);
    Saved = true;
  } catch (const EStreamError&) {
  }
  if (Saved) return;
  os::FileDelete(Kept);  // a part of a script would stop the uninstaller
  RaiseError("ファイル「" + Kept + "」を作成できません。");
}

void TInstallForm::WriteCustomValues(TRegistry& Registry) {
  const TInstData& Data = *InstData;
  os::TRegistryRoot Root = HKEY_LOCAL_MACHINE;
  const std::string Key = Data.CustomValuesKey(Root);
  Registry.SetRootKey(Root);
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
