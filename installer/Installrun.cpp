// The installation run: folders, files from the data pack, the uninstaller,
// shortcuts and registry entries, on the GUI thread from the idle event.
//
// Its steps, in FormIdle: the packs are checked whole before anything is
// written; folders and files follow, each written file and created folder
// noted for the rollback; then the last chance to stop; then shortcuts and
// the registry. Any way out before the end rolls back what the run wrote.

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
#include "os/FileCopy.h"
#include "os/Files.h"
#include "os/Gui.h"
#include "os/Install.h"
#include "os/Process.h"
#include "os/System.h"

namespace {

const std::string SuccessText = std::string("インストールが完了しました。\n\n\n") + FinishHint;
const char* const UnknownErrorText = "不明なエラーによりインストールが中断しました。";
// After the reason of a failure, when the rollback had something to undo.
const char* const UndoneText = "\n書き込んだファイルを削除して、元の状態に戻しました。";
// The progress page while the rollback runs.
const char* const StoppingText = "インストールを中断しています。";
const char* const UndoingText = "エラーのため、インストールを取り消しています。";
const char* const CheckingText = "データを確認中です";
// The progress page shows what the run does at most this often: repainting
// for every piece of a file costs more than writing it.
constexpr uint32_t UpdateIntervalMs = 40;

std::string Formatted(const char* Format, int Number) {
  char Text[64];
  std::snprintf(Text, sizeof Text, Format, Number);
  return Text;
}

std::string DataPackName(int Disk) { return InstData->SourceDir + Formatted("Data%d.pak", Disk); }

std::string ReplaceDiskText(int Disk) { return Formatted("ディスク%d を交換して下さい。", Disk); }

// The installer's own file as the user knows it.
std::string InstallerName() {
  const std::string Path = os::ModuleFileName();
  return Path.substr(ExtractFilePath(Path).size());
}

int Percent(int64_t Part, int64_t Whole) { return Whole > 0 ? int(Part * 100 / Whole) : 0; }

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
  // Every way out before the end rolls back what the run wrote. The page
  // gives the reason, and after a failure whether there was anything to undo;
  // the log has the reason last, just before the result.
  auto EndUndone = [this](TExitCode Code, const std::string& Reason) {
    const bool Stopped = Code == ecCancelled;
    const bool Undone = UndoRun(Stopped ? StoppingText : UndoingText);
    InstallLog.Write(Reason);
    Application->ExitCode = Code;
    ShowMessagePage(Reason + (Undone && !Stopped ? UndoneText : "") + "\n\n\n" + FinishHint);
  };
  try {
    CheckMainPack();
    OpenDataPack();
    ForceFolder(CutLastDelimiter(FFolders.InstallDir));
    ExtractFiles();
    if (!InstData->UpdateDir.empty()) KeepInstalledScript();
    int64_t UninstallerSize = -1;
    const int Uninstaller = InstData->MainPack->CheckFileName("Uninst.exe");
    if (Uninstaller >= 0) {
      WritePackFile(*InstData->MainPack, FFolders.InstallDir + "Uninst.exe", "Uninst.exe");
      UninstallerSize = InstData->MainPack->GetFileSize(Uninstaller);
    }
    // The last chance to stop: shortcuts and registry entries are not undone.
    CheckCancel();
    CancelButton->SetEnabled(false);
    for (const TShortcut& Shortcut : InstData->Shortcuts)
      if (!Shortcut.LinkPath.empty()) CreateShortcut(Shortcut.TargetPath, Shortcut.LinkPath);
    TRegistry Registry;
    Registry.OnWrite = LogRegistryValue;
    WriteUninstallEntry(Registry, UninstallerSize);
    WriteCustomValues(Registry);
    DropBackups();
    Application->ExitCode = ecSuccess;
    if (!InstData->RunPath.empty()) {
      FRunAfterInstall = true;
      ShowFinish(SuccessText);
    } else {
      ShowMessagePage(SuccessText);
    }
  } catch (const Exception& E) {
    EndUndone(ExitCodeOf(E), E.Message());
  } catch (...) {
    EndUndone(ecUnexpected, UnknownErrorText);
  }
  CloseDataPack();
  InstData->MainPack->OnProgress = nullptr;
  InstData->DataPack->OnProgress = nullptr;
}

void TInstallForm::CheckMainPack() {
  const bool FromFile = dynamic_cast<TFileStream*>(InstData->PackStream) != nullptr;
  std::string What;
  if (FromFile) {
    What = "「Setup.pak」";
  } else if (InstData->SelfExtract) {
    What = "インストーラー「" + InstallerName() + "」";
  } else {
    What = "ディスク1 のインストーラー";
  }
  CheckPack(*InstData->MainPack, What, InstData->SelfExtract ? "もう一度ダウンロードして下さい。" : ReplaceDiskText(1));
}

void TInstallForm::OpenDataPack() {
  if (!InstData->SelfExtract) {
    LoadDisk(1);
    return;
  }
  try {
    InstData->SfxStream = new TSFXStream(os::ModuleFileName());
  } catch (const EStreamError& E) {
    throw EInstallError(ecDataDamaged, E.Message());  // told as the stream tells it
  }
  if (!InstData->DataPack->LoadPackStream(InstData->SfxStream))
    RaiseError("自己解凍ファイルが開けません。\nインストーラー「" + InstallerName() +
               "」をもう一度ダウンロードして下さい。");
  CheckPack(*InstData->DataPack, "インストーラー「" + InstallerName() + "」", "もう一度ダウンロードして下さい。");
}

void TInstallForm::LoadDisk(int Disk) {
  TOxPack& DataPack = *InstData->DataPack;
  AskForDisk(Disk, Formatted("ディスク%d をドライブに入れて下さい。", Disk));
  if (!DataPack.LoadPack(DataPackName(Disk)))
    RaiseError(Formatted(Disk == 1 ? "Data%d.pak が開けません。" : "Data%d.pakが開けません。", Disk) + "\n" +
               ReplaceDiskText(Disk));
  const std::string Number = std::to_string(Disk);
  CheckPack(DataPack, "ディスク" + Number + " の「Data" + Number + ".pak」", ReplaceDiskText(Disk));
}

void TInstallForm::CheckPack(TOxPack& Pack, const std::string& What, const std::string& Advice) {
  FFileLabelText = CheckingText;
  FFilePosition = 0;
  ShowProgress();
  if (!Pack.VerifyPackCrc()) RaiseError(What + "が壊れています。\n" + Advice);
  InstallLog.Write("確認: " + What + "は壊れていません。");
}

void TInstallForm::CloseDataPack() {
  InstData->DataPack->EndPack();
  delete InstData->SfxStream;
  InstData->SfxStream = nullptr;
}

void TInstallForm::ExtractFiles() {
  TOxPack& DataPack = *InstData->DataPack;
  int Disk = 2;
  int64_t Done = 0;
  FAllPosition = 0;
  const TStringList& Records = *InstData->Records;
  for (int I = 0; I < Records.Count(); ++I) {
    CheckCancel();
    const std::string& Line = Records[I];
    if (Line.empty()) continue;
    if (Line[0] == 'D') {
      if (Line.size() > 2) ForceFolder(CutLastDelimiter(FFolders.ExpandMacro(FolderRecordPath(Line))));
      continue;
    }
    FFilePosition = 0;
    std::string Name, Dest;
    uint32_t Size = 0;
    if (!ParseFileRecord(Line, Name, Size, Dest)) continue;
    Dest = FFolders.ExpandMacro(Dest);
    FFileLabelText = Dest;
    if (DataPack.CheckFileName(Name) < 0) {
      if (InstData->SelfExtract) RaiseError("Pak内に必要なファイルがありません。");
      // Disks come in increasing order: an entry is looked for in the next one only.
      DataPack.EndPack();
      LoadDisk(Disk);
      FFileLabelText = Dest;
      if (DataPack.CheckFileName(Name) < 0) RaiseError("Pak内に必要なファイルがありません。");
      ++Disk;
    }
    Done += Size;
    if (InstData->TotalSize > 0) FAllPosition = int(Done * 100 / InstData->TotalSize);
    WritePackFile(DataPack, Dest, Name);
  }
  ShowProgress();  // the last file's place on the bars, whenever it came
}

void TInstallForm::AskForDisk(int Disk, const std::string& Prompt) {
  // Silent: nobody can insert a disk, so a missing one ends the run.
  if (FSilent && !FileIsExist(DataPackName(Disk)))
    RaiseError(DataPackName(Disk) + " が見つかりません。", ecDiskMissing);
  while (!FileIsExist(DataPackName(Disk)))
    if (Application->MessageBox(Prompt, Caption(), mbOkCancel) != idOk) RaiseAbort();
}

void TInstallForm::WritePackFile(TOxPack& Pack, const std::string& Dest, const std::string& Name) {
  std::string Backup;
  const TWriteResult Result = FEntryWriter.Write(
      Pack, Name, Dest,
      [this](int64_t Done, int64_t Total) {
        FFilePosition = Percent(Done, Total);
        UpdateProgress();
        return !FCancelRequested;
      },
      Backup);
  switch (Result) {
    case wrWritten:
      FWrittenFiles.push_back({Dest, Backup});
      InstallLog.Write("ファイル: " + Dest);
      return;
    case wrStopped:
      RaiseAbort();
    case wrDamaged:
      RaiseError("ファイル「" + Dest + "」のデータが壊れています。");
    case wrCannotCreate:
      RaiseError("ファイル「" + Dest + "」を作成できません。", ecWriteFailed);
    case wrCannotWrite:
      RaiseError("ファイル「" + Dest + "」を展開できません。", ecWriteFailed);
  }
}

void TInstallForm::CheckCancel() {
  UpdateProgress();
  if (FCancelRequested) RaiseAbort();
}

void TInstallForm::RaiseError(const std::string& Text, TExitCode Code) { throw EInstallError(Code, "エラー：" + Text); }

void TInstallForm::RaiseAbort() { throw EInstallError(ecCancelled, "インストールを中断しました。"); }

void TInstallForm::UpdateProgress() {
  if (os::TickCount() - FLastUpdate >= UpdateIntervalMs) ShowProgress();
}

void TInstallForm::ShowProgress() {
  InstallFileLabel->SetCaption(FFileLabelText);
  AllProgressBar->SetPosition(FAllPosition);
  FileProgressBar->SetPosition(FFilePosition);
  // Repainting is left to the pending messages: only what changed is drawn.
  Application->ProcessMessages();
  FLastUpdate = os::TickCount();
}

bool TInstallForm::UndoRun(const char* Stopping) {
  CancelButton->SetEnabled(false);
  InstallLabel2->SetCaption(Stopping);
  const bool Undone = !FWrittenFiles.empty() || !FCreatedFolders.empty();
  RollBack();
  return Undone;
}

void TInstallForm::DropBackups() {
  for (const TWrittenFile& File : FWrittenFiles)
    if (!File.Backup.empty() && !os::FileDelete(File.Backup)) os::DeleteAtRestart(File.Backup);  // still in use
  FEntryWriter.Finish();
  FWrittenFiles.clear();
  FCreatedFolders.clear();
}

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
  for (auto Folder = Missing.rbegin(); Folder != Missing.rend(); ++Folder) {
    if (!os::CreateFolder(*Folder)) continue;
    FCreatedFolders.push_back(*Folder);
    InstallLog.Write("フォルダ: " + *Folder);
  }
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
  if (auto* Pack = dynamic_cast<TOxPack*>(Sender)) FFilePosition = Pack->Progress();
  UpdateProgress();
}
