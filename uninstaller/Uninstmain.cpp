#include "Uninstmain.h"

#include "Exitcode.h"
#include "Oxwen.h"
#include "Removal.h"
#include "Startup.h"
#include "Uninstf.h"
#include "Uninstlog.h"
#include "Uninstopt.h"
#include "Uninstu.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "platform/os/Files.h"
#include "platform/os/Install.h"
#include "platform/os/Process.h"
#include "platform/os/Shell.h"

namespace {

const char* const MutexPrefix = "ZOVETRIAUNINSTALL_";
const char* const InstallerMutexPrefix = "ZOVETRIAINSTALL_";
const char* const RefusedLead = "アンインストールできません。\n\n";
const char* const RegistryHint = "\nレジストリが壊れている可能性があります。";

std::string RefusalText(TUninstallReady Ready, const TUninstData& Data) {
  const std::string Folder = "インストール先「" + Data.Folders.InstallDir + "」";
  switch (Ready) {
    case urNoScript:
      return std::string(RefusedLead) + "アンインストール情報が見つかりません。";
    case urDamagedScript:
      return std::string(RefusedLead) + "アンインストール情報が壊れています。";
    case urFolderElsewhere:
      return RefusedLead + Folder + "は、このアンインストーラーのあるフォルダではありません。" + RegistryHint;
    case urFolderRefused:
    case urReady:
      break;
  }
  switch (Data.FolderCheck) {
    case fcDriveRoot:
      return RefusedLead + Folder + "はドライブのルートです。" + RegistryHint;
    case fcSystemFolder:
    case fcInsideWindows:
      return RefusedLead + Folder + "はシステムのフォルダです。" + RegistryHint;
    case fcMalformed:
    case fcAccepted:
      break;
  }
  return RefusedLead + Folder + "が不正です。" + RegistryHint;
}

// One line of the log for a text made for a box.
std::string OneLine(std::string Text) {
  std::string Line;
  for (const char C : Text)
    if (C != '\n') Line += C;
  return Line;
}

class TUninstaller {
public:
  explicit TUninstaller(const TUninstallOptions& Options) : FOptions(Options) {}

  int Run(const TRunForm& RunForm) {
    if (!FOptions.Unknown.empty())
      return Refuse("「" + FOptions.Unknown +
                    "」は使用できないオプションです。\n\n使用できるオプション：/S、/LOG=ファイル名");
    if (!FOptions.LogFile.empty() && !FLog.Open(FOptions.LogFile, false))
      return Refuse("ログファイル「" + FOptions.LogFile + "」を作成できません。");
    UninstData = &FData;
    const int Code = RunLoaded(RunForm);
    UninstData = nullptr;
    return Code;
  }

private:
  int RunLoaded(const TRunForm& RunForm) {
    const TUninstallReady Ready = FData.Load(os::ModuleFileName());
    if (Ready != urReady) return Refuse(RefusalText(Ready, FData));
    const TInstData& Script = FData.Script();
    FCaption = Script.ProductName + " アンインストーラー";
    // A second uninstaller of the product ends at once, as a second installer does.
    if (const os::TKernelHandle Other = os::OpenNamedMutex(MutexPrefix + Script.ProductId)) {
      os::CloseKernelHandle(Other);
      FLog.Line("中止: 「" + Script.ProductName + "」のアンインストーラーは既に実行中です。");
      return ecBusy;
    }
    if (const os::TKernelHandle Installer = os::OpenNamedMutex(InstallerMutexPrefix + Script.ProductId)) {
      os::CloseKernelHandle(Installer);
      Say("「" + Script.ProductName +
          "」のインストーラーが実行中です。\nインストーラーを終了してから、もう一度アンインストールして下さい。");
      return ecBusy;
    }
    const os::TKernelHandle Mutex = os::CreateNamedMutex(MutexPrefix + Script.ProductId);
    const int Code = Remove(RunForm);
    os::ReleaseNamedMutex(Mutex);
    return Code;
  }

  int Remove(const TRunForm& RunForm) {
    const TInstData& Script = FData.Script();
    Application->Title = FCaption;
    if (!FOptions.Silent && Application->MessageBox(Script.ProductName + "をアンインストールしますか？", FCaption,
                                                    mbYesNo | mbIconQuestion) != idYes)
      return ecCancelled;
    FLog.Line("「" + Script.ProductName + "」をアンインストールします。インストール先：" + FData.Folders.InstallDir);
    TRemoval Work(FData, FLog);
    Removal = &Work;
    if (FOptions.Silent) {
      for (int I = 0; I < Work.Count(); ++I) Work.Remove(I);
      Work.Finish();
    } else {
      try {
        RunForm();
      } catch (const Exception& E) {
        Application->ShowException(E);
      }
    }
    Removal = nullptr;
    if (!Work.Finished()) return ecCancelled;  // the window closed before the removal ran
    const std::vector<std::string> Folders = Work.FoldersToFinish();
    if (!Folders.empty()) StartFinisher(Folders);
    return Work.ExitCode();
  }

  // The copy that deletes this program once it has ended.
  void StartFinisher(const std::vector<std::string>& Folders) {
    std::string Arguments = "/FINISH";
    for (const std::string& Folder : Folders) Arguments += " \"" + Folder + "\"";
    if (!FOptions.LogFile.empty()) Arguments += " \"/LOG=" + FOptions.LogFile + "\"";
    RelaunchFromTempCopy(Arguments);
  }

  int Refuse(const std::string& Text) {
    Say(Text);
    return ecNotRemoved;
  }

  // To the user, in a box, and to the log.
  void Say(const std::string& Text) {
    FLog.Line("中止: " + OneLine(Text));
    if (!FOptions.Silent)
      Application->MessageBox(Text, FCaption.empty() ? "アンインストーラー" : FCaption, mbOk | mbIconError);
  }

  const TUninstallOptions& FOptions;
  TUninstallLog FLog;
  TUninstData FData;
  std::string FCaption;
};

// The temporary copy: Arguments are the first process's handle, the
// uninstaller it ran from and the folders to remove when empty.
int RunFinisher(const TUninstallOptions& Options) {
  const std::vector<std::string>& Args = Options.Arguments;
  if (Args.size() < 2) return ecNotRemoved;
  WaitForFirstProcess(Args[0]);
  TUninstallLog Log;
  if (!Options.LogFile.empty()) Log.Open(Options.LogFile, true);  // before the current folder moves
  // A folder that is a process's current folder cannot be removed.
  os::SetCurrentFolder(os::TempFolder());
  const std::string& Program = Args[1];
  // Only ever the uninstaller itself: the name is checked, not trusted.
  if (SameText(Program.substr(ExtractFilePath(Program).size()), "Uninst.exe") && os::FileDelete(Program))
    Log.Line("削除: " + Program);
  for (size_t I = 2; I < Args.size(); ++I)
    if (FolderIsExist(Args[I]) && os::RemoveFolder(Args[I])) Log.Line("削除: " + Args[I]);
  return ecRemoved;
}

}  // namespace

int RunUninstaller(const TRunForm& RunForm) {
  const TUninstallOptions Options = ParseOptions(os::CommandArguments());
  if (Options.Finish) return RunFinisher(Options);
  TUninstaller Uninstaller(Options);
  return Uninstaller.Run(RunForm);
}
