// The installation run: folders, files from the data pack, the uninstaller,
// shortcuts and registry entries, on the GUI thread from the idle event.

#include <cstdio>
#include <vector>

#include "Application.h"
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
#include "os/Install.h"
#include "os/Process.h"
#include "os/System.h"

namespace {

const std::string SuccessText = std::string("インストールが完了しました。\n\n\n") + FinishHint;
const std::string UnknownErrorText = std::string("不明なエラーによりインストールが中断しました。\n\n\n") + FinishHint;

std::string Formatted(const char* Format, int Number) {
  char Text[64];
  std::snprintf(Text, sizeof Text, Format, Number);
  return Text;
}

std::string DataPackName(int Disk) { return InstData->SourceDir + Formatted("Data%d.pak", Disk); }

const char* RootName(os::TRegistryRoot Root) {
  switch (Root) {
    case HKEY_CLASSES_ROOT:
      return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
      return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
      break;
  }
  return "HKEY_LOCAL_MACHINE";
}

void LogRegistryValue(os::TRegistryRoot Root, const std::string& Key, const std::string& Name,
                      const std::string& Value) {
  InstallLog.Write("レジストリ: " + std::string(RootName(Root)) + "\\" + Key + " " + Name + " = " + Value);
}

// The kind of failure an exception that ended the run stands for: besides
// the run's own errors, what the platform raises there comes from writing.
TExitCode ExitCodeOf(const Exception& E) {
  if (const auto* Error = dynamic_cast<const EInstallError*>(&E)) return Error->Code;
  return ecWriteFailed;
}

// Windows creates no folder whose path is longer than this (MAX_PATH less
// room for an 8.3 file name), counted in UTF-16 units: one per character of
// the Shift-JIS texts a script holds.
constexpr size_t MaxFolderPath = 248;

// Characters of a UTF-8 text: the bytes that start one.
size_t CharCount(const std::string& Text) {
  size_t Count = 0;
  for (const char C : Text) Count += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  return Count;
}

// Text cut after Limit characters, with "…" for the rest.
std::string Shortened(const std::string& Text, size_t Limit) {
  size_t Count = 0;
  for (size_t I = 0; I < Text.size(); ++I)
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80 && Count++ == Limit) return Text.substr(0, I) + "…";
  return Text;
}

}  // namespace

bool IsExeName(const std::string& Path) { return UpperCase(ExtractFileExt(Path)) == ".EXE"; }

void TInstallForm::FormIdle(bool& Done) {
  Application->OnIdle = nullptr;  // the run happens once
  Done = true;
  auto Progress = [this](TComponent* Sender) { PackProgress(Sender); };
  InstData->MainPack->OnProgress = Progress;
  InstData->DataPack->OnProgress = Progress;
  try {
    ForceFolder(CutLastDelimiter(FFolders.InstallDir));
    ExtractFiles();
    if (!InstData->UpdateDir.empty()) KeepInstalledScript();
    int64_t UninstallerSize = -1;
    const int Uninstaller = InstData->MainPack->CheckFileName("Uninst.exe");
    if (Uninstaller >= 0) {
      WritePackFile(*InstData->MainPack, FFolders.InstallDir + "Uninst.exe", "Uninst.exe");
      UninstallerSize = InstData->MainPack->GetFileSize(Uninstaller);
    }
    for (const TShortcut& Shortcut : InstData->Shortcuts)
      if (!Shortcut.LinkPath.empty()) CreateShortcut(Shortcut.TargetPath, Shortcut.LinkPath);
    TRegistry Registry;
    Registry.OnWrite = LogRegistryValue;
    WriteUninstallEntry(Registry, UninstallerSize);
    WriteCustomValues(Registry);
    Application->ExitCode = ecSuccess;
    if (!InstData->RunPath.empty()) {
      FRunAfterInstall = true;
      ShowFinish(SuccessText);
    } else {
      ShowMessagePage(SuccessText);
    }
  } catch (const Exception& E) {
    InstallLog.Write(E.Message());
    Application->ExitCode = ExitCodeOf(E);
    ShowMessagePage(E.Message() + "\n\n\n" + FinishHint);
  } catch (...) {
    InstallLog.Write(UnknownErrorText);
    Application->ExitCode = ecUnexpected;
    ShowMessagePage(UnknownErrorText);
  }
  InstData->MainPack->OnProgress = nullptr;
  InstData->DataPack->OnProgress = nullptr;
}

void TInstallForm::ExtractFiles() {
  TOxPack& DataPack = *InstData->DataPack;
  const bool SelfExtract = InstData->SelfExtract;
  if (SelfExtract) {
    try {
      InstData->SfxStream = new TSFXStream(os::ModuleFileName());
    } catch (const EStreamError&) {
      RaiseError("自己解凍ファイルが開けません。");
    }
    if (!DataPack.LoadPackStream(InstData->SfxStream)) RaiseError("自己解凍ファイルが開けません。");
  } else {
    AskForDisk(1, "ディスク1 をドライブに入れて下さい。");
    if (!DataPack.LoadPack(DataPackName(1))) RaiseError("Data1.pak が開けません。");
  }

  AllProgressBar->SetPosition(0);
  int Disk = 2;
  int64_t Done = 0;
  const TStringList& Records = *InstData->Records;
  for (int I = 0; I < Records.Count(); ++I) {
    CheckCancel();
    const std::string& Line = Records[I];
    if (Line.empty()) continue;
    if (Line[0] == 'D') {
      if (Line.size() > 2) ForceFolder(CutLastDelimiter(FFolders.ExpandMacro(FolderRecordPath(Line))));
      continue;
    }
    FileProgressBar->SetPosition(0);
    Repaint();
    std::string Name, Dest;
    uint32_t Size = 0;
    if (!ParseFileRecord(Line, Name, Size, Dest)) continue;
    Dest = FFolders.ExpandMacro(Dest);
    InstallFileLabel->SetCaption(Dest);
    Repaint();
    if (DataPack.CheckFileName(Name) < 0) {
      if (SelfExtract) RaiseError("Pak内に必要なファイルがありません。");
      // Disks come in increasing order: an entry is looked for in the next one only.
      DataPack.EndPack();
      AskForDisk(Disk, Formatted("ディスク%d をドライブに入れて下さい。", Disk));
      if (!DataPack.LoadPack(DataPackName(Disk))) RaiseError(Formatted("Data%d.pakが開けません。", Disk));
      if (DataPack.CheckFileName(Name) < 0) RaiseError("Pak内に必要なファイルがありません。");
      ++Disk;
    }
    Done += Size;
    if (InstData->TotalSize > 0) {
      AllProgressBar->SetPosition(static_cast<int>(Done * 100 / InstData->TotalSize));
      Repaint();
    }
    WritePackFile(DataPack, Dest, Name);
  }

  DataPack.EndPack();
  if (SelfExtract) {
    delete InstData->SfxStream;
    InstData->SfxStream = nullptr;
  }
}

void TInstallForm::AskForDisk(int Disk, const std::string& Prompt) {
  // Silent: nobody can insert a disk, so a missing one ends the run.
  if (FSilent && !FileIsExist(DataPackName(Disk)))
    RaiseError(DataPackName(Disk) + " が見つかりません。", ecDiskMissing);
  while (!FileIsExist(DataPackName(Disk)))
    if (Application->MessageBox(Prompt, Caption(), mbOkCancel) != idOk) RaiseAbort();
}

void TInstallForm::WritePackFile(TOxPack& Pack, const std::string& Dest, const std::string& Name) {
  // The packs are read without the library's own CRC checks (and their
  // message boxes); a damaged stored entry would otherwise be installed as
  // if it were sound.
  if (!Pack.VerifyFileCrc(Pack.CheckFileName(Name))) RaiseError("ファイル「" + Dest + "」のデータが壊れています。");
  bool Written = false;
  bool WriteFailed = false;
  try {
    Written = Pack.GetFile(Dest, Name);
  } catch (const EFCreateError&) {
    RaiseError("ファイル「" + Dest + "」を作成できません。", ecWriteFailed);
  } catch (const EStreamError&) {
    // A write that failed part-way, as on a full disk.
    WriteFailed = true;
  }
  FWrittenFiles.insert(UpperCase(Dest));
  if (!Written) RaiseError("ファイル「" + Dest + "」を展開できません。", WriteFailed ? ecWriteFailed : ecDataDamaged);
  InstallLog.Write("ファイル: " + Dest);
}

void TInstallForm::CheckCancel() {
  Application->ProcessMessages();
  if (!FCancelRequested) return;
  InstData->MainPack->OnProgress = nullptr;
  InstData->DataPack->OnProgress = nullptr;
  RollBack();
  RaiseAbort();
}

void TInstallForm::RaiseError(const std::string& Text, TExitCode Code) { throw EInstallError(Code, "エラー：" + Text); }

void TInstallForm::RaiseAbort() { throw EInstallError(ecCancelled, "インストールを中断しました。"); }

void TInstallForm::ForceFolder(const std::string& Path) {
  if (CharCount(Path) > MaxFolderPath) RaiseError("フォルダ「" + Shortened(Path, 60) + "」のパスが長すぎます。");
  // Up to the first folder that exists, then down creating each one: no
  // recursion, so a path of many parts costs no deep stack.
  std::vector<std::string> Missing;
  for (std::string Folder = Path; !FolderIsExist(Folder);) {
    if (Folder.size() == 3 && Folder[1] == ':' && Folder[2] == '\\') break;  // a drive root
    Missing.push_back(Folder);
    std::string Parent = ExtractFileDir(Folder);
    if (Parent == Folder || Parent.empty()) break;
    Folder = std::move(Parent);
  }
  // A failure shows up later as a file that cannot be created.
  for (auto Folder = Missing.rbegin(); Folder != Missing.rend(); ++Folder)
    if (os::CreateFolder(*Folder)) InstallLog.Write("フォルダ: " + *Folder);
}

bool TInstallForm::CreateShortcut(const std::string& Target, const std::string& Link) {
  const std::string TargetPath = FFolders.ExpandMacro(Target);
  const std::string LinkPath = ShortcutFile(FFolders.ExpandMacro(Link));
  const std::string WorkingFolder = ExtractFileDir(TargetPath);
  ForceFolder(ExtractFileDir(LinkPath));
  const bool Made = os::CreateShellLink(TargetPath, WorkingFolder, LinkPath);
  InstallLog.Write((Made ? "ショートカット: " : "ショートカットを作成できません: ") + LinkPath + " → " + TargetPath);
  return Made;
}

void TInstallForm::RunProgram(const std::string& Path) {
  const std::string Folder = ExtractFileDir(Path);
  os::SetCurrentFolder(Folder);
  if (IsExeName(Path)) {
    os::StartProgram(Path, Folder);
  } else {
    os::ShellExecuteFile(Path, "", "");  // documents open in their associated program
  }
  os::SetCurrentFolder(ExtractFileDir(os::ModuleFileName()));
}

void TInstallForm::PackProgress(TComponent* Sender) {
  Application->ProcessMessages();
  if (auto* Pack = dynamic_cast<TOxPack*>(Sender)) FileProgressBar->SetPosition(Pack->Progress());
  Repaint();
}
