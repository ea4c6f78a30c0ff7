#include "Startup.h"

#include <cstdlib>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "ExitCodes.h"
#include "InstallLog.h"
#include "Installu.h"
#include "Oxwen.h"
#include "SysUtils.h"
#include "os/FileCopy.h"
#include "os/Process.h"
#include "os/Shell.h"

namespace {

const char* const StartupTitle = "ZOVETRIA Installer";
const char* const MutexPrefix = "ZOVETRIAINSTALL_";
const char* const CommandLineCaption = "コマンドラインエラー";

const std::vector<TOptionSpec> SetupOptionSpecs = {{"S", false}, {"D", true}, {"LOG", true}};

bool IsSupportedWindows() {
  const os::TOsVersion Version = os::GetOsVersion();
  return Version.Platform == os::opNt && Version.Major >= 5;
}

void FreeInstData() {
  delete InstData;
  InstData = nullptr;
}

// A message for the user: in a box, or with /S in the log alone.
void Tell(const TSetupOptions& Options, const std::string& Text, const std::string& Caption) {
  InstallLog.Write(Text);
  if (!Options.Silent) Application->MessageBox(Text, Caption, mbOk);
}

void TellException(const TSetupOptions& Options, const Exception& E) {
  InstallLog.Write(E.Message());
  if (!Options.Silent) Application->ShowException(E);
}

TExitCode RunWizardShowingErrors(const TRunWizard& RunWizard, const TSetupOptions& Options) {
  try {
    Application->Title = StartupTitle;
    RunWizard(Options);
    return static_cast<TExitCode>(Application->ExitCode);
  } catch (const Exception& E) {
    TellException(Options, E);
    return ecUnexpected;
  }
}

void LogScript() {
  if (!InstData->Loaded) return;  // the form says so on its failure page
  InstallLog.Write("製品: " + InstData->ProductName + " (" + InstData->ProductId + ") " +
                   std::to_string(InstData->MajorVersion) + "." + std::to_string(InstData->MinorVersion) +
                   (InstData->SelfExtract ? "、自己解凍" : "、ディスク"));
}

// Everything after COM is up; InstData is freed on every way out.
TExitCode RunWithCom(const TCommandLine& CommandLine, const TSetupOptions& Options, const TRunWizard& RunWizard) {
  const std::vector<std::string>& Args = CommandLine.Positional();
  const bool Relaunched = Args.size() >= 2;
  try {
    // A relaunched copy looks for "Data1.pak" beside the executable the user started.
    InstData = Relaunched ? new TInstData(ExtractFilePath(Args[1])) : new TInstData();
    InstData->LoadScript();  // a script that does not load shows on the form's page
    LogScript();
    const std::string Uninstaller = InstData->InstalledUninstaller();
    bool Ends = false;
    if (Options.Silent) {
      // A silent run opens no uninstaller (that would be a window) and asks
      // nothing: a newer version updates, the same or an older one ends here.
      Ends = !Uninstaller.empty() && !InstData->InstalledIsOlder();
      if (!Uninstaller.empty() && !Ends) InstData->UpdateDir = ExtractFilePath(Uninstaller);
    } else {
      // A relaunched copy was started only after its first process was told
      // to update: it does not ask again.
      Ends = InstData->RunExistingUninstaller(!Relaunched);
    }
    if (Ends && InstData->InstalledIsOlder()) {
      InstallLog.Write("更新を取りやめました。");
      FreeInstData();
      return ecCancelled;
    }
    if (!InstData->UpdateDir.empty())
      InstallLog.Write("インストール済みのバージョンを更新します: " + InstData->UpdateDir);
    if (Ends) {
      InstallLog.Write((Options.Silent ? "インストール済みです。アンインストーラー: "
                                       : "インストール済みのため、アンインストーラーを起動しました: ") +
                       Uninstaller);
      FreeInstData();
      return ecAlreadyInstalled;
    }
  } catch (const Exception& E) {
    FreeInstData();
    TellException(Options, E);
    return ecUnexpected;
  }

  // A silent install asks for no disk, so it needs no copy to run from and
  // ends in this process, with its own exit code.
  if (!InstData->SelfExtract && !Options.Silent && !Relaunched) {
    const bool Started = RelaunchFromTempCopy(CommandLine.QuotedOptions());
    FreeInstData();
    if (Started) return ecHandedOver;
    if (!Options.LogFile.empty()) InstallLog.Open(Options.LogFile, true);
    InstallLog.Write("一時コピーを起動できません。");
    return ecUnexpected;
  }
  if (!InstData->SelfExtract && Relaunched) {
    WaitForFirstProcess(Args[0]);
    if (!FileIsExist(Args[1])) {
      InstallLog.Write("起動したインストーラーが見つかりません: " + Args[1]);
      FreeInstData();
      return ecDataDamaged;
    }
  }

  const std::string MutexName = MutexPrefix + InstData->ProductId;
  os::SetCurrentFolder(ExtractFileDir(os::ModuleFileName()));
  if (const os::TKernelHandle Other = os::OpenNamedMutex(MutexName)) {
    os::CloseKernelHandle(Other);  // another installer of this product runs
    FreeInstData();
    return ecAlreadyRunning;
  }
  // Two installers started together can both find no mutex above; only one
  // of them creates it, and the other learns so here.
  bool Existed = false;
  const os::TKernelHandle Mutex = os::CreateNamedMutex(MutexName, Existed);
  if (Existed) {
    os::CloseKernelHandle(Mutex);
    FreeInstData();
    return ecAlreadyRunning;
  }
  const TExitCode Code = RunWizardShowingErrors(RunWizard, Options);
  os::ReleaseNamedMutex(Mutex);
  FreeInstData();
  return Code;
}

TExitCode RunSetup(const TCommandLine& CommandLine, const TSetupOptions& Options, const TRunWizard& RunWizard) {
  // A relaunched copy adds to the log its first process began.
  const bool Relaunched = CommandLine.Positional().size() >= 2;
  if (!Options.LogFile.empty() && !InstallLog.Open(Options.LogFile, Relaunched)) {
    Tell(Options, "ログファイル「" + Options.LogFile + "」を作成できません。", CommandLineCaption);
    return ecBadCommandLine;
  }
  InstallLog.Write("オプション: " + CommandLine.OptionText());
  if (Relaunched) InstallLog.Write("起動したインストーラー: " + CommandLine.Positional()[1]);
  if (!CommandLine.Error().empty()) {
    Tell(Options,
         "コマンドラインのオプション「" + CommandLine.Error() +
             "」が不正です。\n\n使用できるオプション：\n/S\t\tサイレントインストール\n/D=フォルダ\tインストール先\n"
             "/LOG=ファイル\tログファイル",
         CommandLineCaption);
    return ecBadCommandLine;
  }
  if (!IsSupportedWindows()) {
    Tell(Options, "このバージョンのWindowsには対応しておりません。", "バージョンエラー");
    return ecUnsupportedWindows;
  }
  const bool ComReady = os::InitializeCom();
  const TExitCode Code = RunWithCom(CommandLine, Options, RunWizard);
  if (ComReady) os::UninitializeCom();
  return Code;
}

}  // namespace

bool RelaunchFromTempCopy(const std::string& Options) {
  const std::string OwnPath = os::ModuleFileName();
  const std::string CopyPath = os::CreateTempFile(os::TempFolder(), "QMX");
  os::CopyFileOver(OwnPath, CopyPath);
  const os::TKernelHandle Self = os::OpenOwnProcessForWait();
  InstallLog.Write("一時コピーで続行します: " + CopyPath);
  // The copy carries the log on; two processes writing it would overwrite each other's lines.
  InstallLog.Close();
  const bool Started = os::StartProcess(FormatRelaunchCommand(CopyPath, Self, OwnPath, Options));
  os::CloseKernelHandle(Self);
  os::DeleteAtRestart(CopyPath);
  return Started;
}

void WaitForFirstProcess(const std::string& HandleArgument) {
  const os::TKernelHandle Parent = std::atol(HandleArgument.c_str());
  os::WaitForHandle(Parent);
  os::CloseKernelHandle(Parent);
}

std::string FormatRelaunchCommand(const std::string& CopyPath, os::TKernelHandle Handle, const std::string& StartPath,
                                  const std::string& Options) {
  // Handle values fit in 32 bits and are passed sign-extended, as Windows does.
  std::string Line = "\"" + CopyPath + "\" " + std::to_string(static_cast<int32_t>(Handle)) + " \"" + StartPath + "\"";
  if (!Options.empty()) Line += " " + Options;
  return Line;
}

int RunInstaller(const TRunWizard& RunWizard) {
  TCommandLine CommandLine;
  CommandLine.Parse(os::CommandArguments(), SetupOptionSpecs);
  TSetupOptions Options;
  Options.Silent = CommandLine.Has("S");
  Options.Folder = CommandLine.Value("D");
  Options.LogFile = CommandLine.Value("LOG");
  const TExitCode Code = RunSetup(CommandLine, Options, RunWizard);
  InstallLog.Write("結果: " + std::to_string(int(Code)) + " " + ExitCodeMeaning(Code));
  InstallLog.Close();
  return Code;
}
