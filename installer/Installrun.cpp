// The installation run: folders, files from the data pack, the uninstaller,
// shortcuts and registry entries, on the GUI thread from the idle event.
//
// Its steps, in FormIdle: the packs are checked whole before anything is
// written; folders and files follow, each written file and created folder
// noted for the rollback; then the last chance to stop; then shortcuts and
// the registry. Any way out before the end rolls back what the run wrote.

#include <cstdio>

#include "Filerecord.h"
#include "Installf.h"
#include "Installrun.h"
#include "Installu.h"
#include "Oxwen.h"
#include "Sfxstream.h"
#include "pack/Oxpack.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Files.h"
#include "platform/os/Gui.h"
#include "platform/os/Install.h"
#include "platform/os/Process.h"
#include "platform/os/System.h"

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

// The stop of the run: by the cancel button, or Cancel at a disk prompt.
class EInstallStopped : public Exception {
public:
  using Exception::Exception;
};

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

}  // namespace

bool IsExeName(const std::string& Path) { return UpperCase(ExtractFileExt(Path)) == ".EXE"; }

std::string FolderRecordPath(const std::string& Line) { return os::Cp932ToUtf8(std::string_view(Line).substr(2)); }

void TInstallForm::FormIdle(bool& Done) {
  Application->OnIdle = nullptr;  // the run happens once
  Done = true;
  auto Progress = [this](TComponent* Sender) { PackProgress(Sender); };
  InstData->MainPack->OnProgress = Progress;
  InstData->DataPack->OnProgress = Progress;
  // The failure page says whether the rollback had anything to undo.
  auto ShowFailure = [this](const std::string& Reason) {
    const bool Undone = UndoRun(UndoingText);
    ShowMessagePage(Reason + (Undone ? UndoneText : "") + "\n\n\n" + FinishHint);
  };
  try {
    CheckMainPack();
    OpenDataPack();
    ForceFolder(CutLastDelimiter(FFolders.InstallDir));
    ExtractFiles();
    if (InstData->MainPack->CheckFileName("Uninst.exe") >= 0)
      WritePackFile(*InstData->MainPack, FFolders.InstallDir + "Uninst.exe", "Uninst.exe");
    // The last chance to stop: shortcuts and registry entries are not undone.
    CheckCancel();
    CancelButton->SetEnabled(false);
    for (const TShortcut& Shortcut : InstData->Shortcuts)
      if (!Shortcut.LinkPath.empty()) CreateShortcut(Shortcut.TargetPath, Shortcut.LinkPath);
    TRegistry Registry;
    WriteUninstallEntry(Registry);
    WriteCustomValues(Registry);
    DropBackups();
    if (!InstData->RunPath.empty()) {
      FRunAfterInstall = true;
      ShowFinish(SuccessText);
    } else {
      ShowMessagePage(SuccessText);
    }
  } catch (const EInstallStopped& E) {
    UndoRun(StoppingText);
    ShowMessagePage(E.Message() + "\n\n\n" + FinishHint);
  } catch (const Exception& E) {
    ShowFailure(E.Message());
  } catch (...) {
    ShowFailure(UnknownErrorText);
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
  // A file that cannot be opened is told as the stream tells it.
  InstData->SfxStream = new TSFXStream(os::ModuleFileName());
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
  while (!FileIsExist(DataPackName(Disk)))
    if (Application->MessageBox(Prompt, Caption(), mbOkCancel) != idOk) RaiseAbort();
}

void TInstallForm::WritePackFile(TOxPack& Pack, const std::string& Dest, const std::string& Name) {
  std::string Backup;
  const TEntryResult Result = FEntryWriter.Write(
      Pack, Name, Dest,
      [this](int64_t Done, int64_t Total) {
        FFilePosition = Percent(Done, Total);
        UpdateProgress();
        return !FCancelRequested;
      },
      Backup);
  switch (Result) {
    case erWritten:
      FWrittenFiles.push_back({Dest, Backup});
      return;
    case erStopped:
      RaiseAbort();
    case erDamaged:
      RaiseError("ファイル「" + Dest + "」のデータが壊れています。");
    case erCannotCreate:
      RaiseError("ファイル「" + Dest + "」を作成できません。");
    case erCannotWrite:
      RaiseError("ファイル「" + Dest + "」を展開できません。");
  }
}

void TInstallForm::CheckCancel() {
  UpdateProgress();
  if (FCancelRequested) RaiseAbort();
}

void TInstallForm::RaiseError(const std::string& Text) { throw Exception("エラー：" + Text); }

void TInstallForm::RaiseAbort() { throw EInstallStopped("インストールを中断しました。"); }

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
  if (Path.size() == 3 && Path[1] == ':' && Path[2] == '\\') return;  // a drive root
  if (FolderIsExist(Path)) return;
  const std::string Parent = ExtractFileDir(Path);
  if (Parent != Path) ForceFolder(Parent);
  // A failure shows up later as a file that cannot be created.
  if (os::CreateFolder(Path)) FCreatedFolders.push_back(Path);
}

bool TInstallForm::CreateShortcut(const std::string& Target, const std::string& Link) {
  const std::string TargetPath = FFolders.ExpandMacro(Target);
  std::string LinkPath = FFolders.ExpandMacro(Link);
  const std::string WorkingFolder = ExtractFileDir(TargetPath);
  if (LinkPath.find(".lnk") == std::string::npos) LinkPath += ".lnk";
  ForceFolder(ExtractFileDir(LinkPath));
  return os::CreateShellLink(TargetPath, WorkingFolder, LinkPath);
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
