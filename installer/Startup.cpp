#include "Startup.h"

#include <cstdlib>

#include "Installu.h"
#include "Oxwen.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Process.h"
#include "platform/os/Shell.h"

namespace {

const char* const StartupTitle = "ZOVETRIA Installer";
const char* const MutexPrefix = "ZOVETRIAINSTALL_";

bool IsSupportedWindows() {
  const os::TOsVersion Version = os::GetOsVersion();
  return Version.Platform == os::opNt && Version.Major >= 5;
}

void FreeInstData() {
  delete InstData;
  InstData = nullptr;
}

void RunWizardShowingErrors(const TRunWizard& RunWizard) {
  try {
    Application->Title = StartupTitle;
    RunWizard();
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
}

// Everything after COM is up; InstData is freed on every way out.
void RunWithCom(const TRunWizard& RunWizard) {
  const std::vector<std::string> Args = os::CommandArguments();
  const bool Relaunched = Args.size() >= 2;
  try {
    // A relaunched copy looks for "Data1.pak" beside the executable the user started.
    InstData = Relaunched ? new TInstData(ExtractFilePath(Args[1])) : new TInstData();
    InstData->LoadScript();  // a script that does not load shows on the form's page
    // A relaunched copy was started only after its first process was told
    // to update: it does not ask again.
    if (InstData->RunExistingUninstaller(!Relaunched)) {
      FreeInstData();
      return;
    }
  } catch (const Exception& E) {
    FreeInstData();
    Application->ShowException(E);
    return;
  }

  if (!InstData->SelfExtract) {
    if (!Relaunched) {
      // The media may have to change while files are copied: the
      // installer runs on from a temporary copy.
      RelaunchFromTempCopy("");
      FreeInstData();
      return;
    }
    WaitForFirstProcess(Args[0]);
    if (!FileIsExist(Args[1])) {
      FreeInstData();
      return;
    }
  }

  const std::string MutexName = MutexPrefix + InstData->ProductId;
  os::SetCurrentFolder(ExtractFileDir(os::ModuleFileName()));
  if (const os::TKernelHandle Other = os::OpenNamedMutex(MutexName)) {
    os::CloseKernelHandle(Other);  // another installer of this product runs
    FreeInstData();
    return;
  }
  const os::TKernelHandle Mutex = os::CreateNamedMutex(MutexName);
  RunWizardShowingErrors(RunWizard);
  os::ReleaseNamedMutex(Mutex);
  FreeInstData();
}

}  // namespace

void RelaunchFromTempCopy(const std::string& Arguments) {
  const std::string OwnPath = os::ModuleFileName();
  const std::string CopyPath = os::CreateTempFile(os::TempFolder(), "QMX");
  os::CopyFileOver(OwnPath, CopyPath);
  const os::TKernelHandle Self = os::OpenOwnProcessForWait();
  std::string Command = FormatRelaunchCommand(CopyPath, Self, OwnPath);
  if (!Arguments.empty()) Command += " " + Arguments;
  os::StartProcess(Command);
  os::CloseKernelHandle(Self);
  os::DeleteAtRestart(CopyPath);
}

void WaitForFirstProcess(const std::string& HandleArgument) {
  const os::TKernelHandle Parent = std::atol(HandleArgument.c_str());
  os::WaitForHandle(Parent);
  os::CloseKernelHandle(Parent);
}

std::string FormatRelaunchCommand(const std::string& CopyPath, os::TKernelHandle Handle, const std::string& StartPath) {
  // Handle values fit in 32 bits and are passed sign-extended, as Windows does.
  return "\"" + CopyPath + "\" " + std::to_string(static_cast<int32_t>(Handle)) + " \"" + StartPath + "\"";
}

int RunInstaller(const TRunWizard& RunWizard) {
  if (!IsSupportedWindows()) {
    Application->MessageBox("このバージョンのWindowsには対応しておりません。", "バージョンエラー", mbOk);
    return 0;
  }
  const bool ComReady = os::InitializeCom();
  RunWithCom(RunWizard);
  if (ComReady) os::UninitializeCom();
  return 0;
}
