#include "Uninstmain.h"

#include "Application.h"
#include "CommandLine.h"
#include "InstallLog.h"
#include "Oxwen.h"
#include "Removal.h"
#include "Startup.h"
#include "SysUtils.h"
#include "UninstExit.h"
#include "Uninstf.h"
#include "Uninstu.h"
#include "os/Files.h"
#include "os/Install.h"
#include "os/Process.h"
#include "os/Shell.h"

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
      return RefusedLead + Folder + "はシステムのフォルダです。" + RegistryHint;
    case fcMalformed:
    case fcAccepted:
      break;
  }
  return RefusedLead + Folder + "が不正です。" + RegistryHint;
}

const std::vector<TOptionSpec> UninstallOptionSpecs = {{"S", false}, {"LOG", true}, {"FINISH", false}};

class TUninstaller {
public:
  explicit TUninstaller(const TCommandLine& CommandLine)
      : FCommandLine(CommandLine), FSilent(CommandLine.Has("S")), FLogFile(CommandLine.Value("LOG")) {}

  int Run(const TRunForm& RunForm) {
    if (!FLogFile.empty() && !InstallLog.Open(FLogFile, false))
      return Refuse("ログファイル「" + FLogFile + "」を作成できません。");
    InstallLog.Write("オプション: " + FCommandLine.OptionText());
    if (!FCommandLine.Error().empty())
      return Refuse("「" + FCommandLine.Error() +
                    "」は使用できないオプションです。\n\n使用できるオプション：/S、/LOG=ファイル名");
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
      return Busy();
    }
    if (const os::TKernelHandle Installer = os::OpenNamedMutex(InstallerMutexPrefix + Script.ProductId)) {
      os::CloseKernelHandle(Installer);
      Say("「" + Script.ProductName +
          "」のインストーラーが実行中です。\nインストーラーを終了してから、もう一度アンインストールして下さい。");
      return ueBusy;
    }
    // Two started together can both find no mutex above; only one of them creates it.
    bool Existed = false;
    const os::TKernelHandle Mutex = os::CreateNamedMutex(MutexPrefix + Script.ProductId, Existed);
    if (Existed) {
      os::CloseKernelHandle(Mutex);
      return Busy();
    }
    const int Code = Remove(RunForm);
    os::ReleaseNamedMutex(Mutex);
    return Code;
  }

  int Remove(const TRunForm& RunForm) {
    const TInstData& Script = FData.Script();
    Application->Title = FCaption;
    if (!FSilent && Application->MessageBox(Script.ProductName + "をアンインストールしますか？", FCaption,
                                            mbYesNo | mbIconQuestion) != idYes)
      return ueCancelled;
    InstallLog.Write("「" + Script.ProductName + "」をアンインストールします。インストール先：" +
                     FData.Folders.InstallDir);
    TRemoval Work(FData, InstallLog);
    Removal = &Work;
    if (FSilent) {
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
    if (!Work.Finished()) return ueCancelled;  // the window closed before the removal ran
    InstallLog.Write("終了コード: " + std::to_string(Work.ExitCode()));
    const std::vector<std::string> Folders = Work.FoldersToFinish();
    if (!Folders.empty()) StartFinisher(Folders);
    return Work.ExitCode();
  }

  // The copy that deletes this program once it has ended; it carries the log on.
  void StartFinisher(const std::vector<std::string>& Folders) {
    std::string Options = "/FINISH";
    for (const std::string& Folder : Folders) Options += " " + QuoteArgument(Folder);
    if (!FLogFile.empty()) Options += " " + QuoteArgument("/LOG=" + FLogFile);
    RelaunchFromTempCopy(Options);
  }

  int Busy() {
    InstallLog.Write("中止: 「" + FData.Script().ProductName + "」のアンインストーラーは既に実行中です。");
    return ueBusy;
  }

  int Refuse(const std::string& Text) {
    Say(Text);
    return ueNotRemoved;
  }

  // To the user, in a box, and to the log.
  void Say(const std::string& Text) {
    InstallLog.Write("中止: " + Text);
    if (!FSilent) Application->MessageBox(Text, FCaption.empty() ? "アンインストーラー" : FCaption, mbOk | mbIconError);
  }

  const TCommandLine& FCommandLine;
  const bool FSilent;
  const std::string FLogFile;
  TUninstData FData;
  std::string FCaption;
};

// The temporary copy: its positional arguments are the first process's
// handle, the uninstaller it ran from and the folders to remove when empty.
int RunFinisher(const TCommandLine& CommandLine) {
  const std::vector<std::string>& Args = CommandLine.Positional();
  if (Args.size() < 2) return ueNotRemoved;
  WaitForFirstProcess(Args[0]);
  // Opened before the current folder moves, as a relative name is the first process's.
  if (!CommandLine.Value("LOG").empty()) InstallLog.Open(CommandLine.Value("LOG"), true);
  // A folder that is a process's current folder cannot be removed.
  os::SetCurrentFolder(os::TempFolder());
  const std::string& Program = Args[1];
  // Only ever the uninstaller itself: the name is checked, not trusted.
  if (SameText(Program.substr(ExtractFilePath(Program).size()), "Uninst.exe") && os::FileDelete(Program))
    InstallLog.Write("削除: " + Program);
  for (size_t I = 2; I < Args.size(); ++I)
    if (FolderIsExist(Args[I]) && os::RemoveFolder(Args[I])) InstallLog.Write("削除: " + Args[I]);
  return ueRemoved;
}

}  // namespace

int RunUninstaller(const TRunForm& RunForm) {
  TCommandLine CommandLine;
  CommandLine.Parse(os::CommandArguments(), UninstallOptionSpecs);
  int Code = ueRemoved;
  if (CommandLine.Has("FINISH")) {
    Code = RunFinisher(CommandLine);
  } else {
    TUninstaller Uninstaller(CommandLine);
    Code = Uninstaller.Run(RunForm);
  }
  InstallLog.Close();
  return Code;
}
