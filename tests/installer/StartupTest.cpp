#include "Startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application.h"
#include "InstallerFixture.h"
#include "Installu.h"
#include "Registry.h"
#include "Streams.h"
#include "sim/Sim.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

namespace {

using TCalls = std::vector<std::string>;

const char* const Mutex = "ZOVETRIAINSTALL_SAMPLE_APP";

struct TStartupCase {
  explicit TStartupCase(const char* AName) : Name(AName) {}
  const char* Name;
  // The machine and how the installer is started.
  os::TOsVersion Version = {os::opNt, 5, 0};
  bool SelfExtract = false;  // line 2 of the script
  bool ScriptLoads = true;   // false: line 1 is no number, so lines 2 on are never read
  std::string Module = "C:\\Setup\\Setup.exe";
  std::vector<std::string> Arguments;
  bool StartingExeExists = true;  // D:\Setup.exe, named by a relaunch
  bool OtherInstallerRuns = false;
  bool ProductInstalled = false;
  bool WizardThrows = false;
  // What it does.
  TCalls Calls;
  std::vector<std::string> Messages;
  bool WizardRuns = false;
  std::string SourceDir = "";
  int Uninstallers = 0;
};

// The calls of a process that gets as far as the wizard, with the mutex
// created; Before comes after COM is up.
TCalls ToTheWizard(const std::string& Folder, const TCalls& Before = {}) {
  TCalls Calls{"InitializeCom"};
  Calls.insert(Calls.end(), Before.begin(), Before.end());
  Calls.insert(Calls.end(),
               {"SetCurrentFolder " + Folder, std::string("OpenNamedMutex ") + Mutex + " -> 0",
                std::string("CreateNamedMutex ") + Mutex + " -> 100", "ReleaseNamedMutex 100", "UninitializeCom"});
  return Calls;
}

const TCalls Relaunch = {
    "InitializeCom",
    "CreateTempFile C:\\Temp\\ QMX -> C:\\Temp\\QMX1.tmp",
    "CopyFileOver C:\\Setup\\Setup.exe C:\\Temp\\QMX1.tmp",
    "OpenOwnProcessForWait -> 100",
    "StartProcess \"C:\\Temp\\QMX1.tmp\" 100 \"C:\\Setup\\Setup.exe\"",
    "CloseKernelHandle 100",
    "DeleteAtRestart C:\\Temp\\QMX1.tmp",
    "UninitializeCom",
};

std::vector<TStartupCase> Cases() {
  const char* const VersionError = "このバージョンのWindowsには対応しておりません。";
  const std::vector<std::string> Copy = {"77", "D:\\Setup.exe"};
  std::vector<TStartupCase> C;
  {
    TStartupCase T{"Windows NT 4"};
    T.Version = {os::opNt, 4, 0};
    T.Messages = {VersionError};
    C.push_back(T);
  }
  {
    TStartupCase T{"Windows 9x"};
    T.Version = {os::opWindows9x, 5, 0};
    T.Messages = {VersionError};
    C.push_back(T);
  }
  {
    TStartupCase T{"self-extracting, started by the user"};
    T.SelfExtract = true;
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.SourceDir = "C:\\Setup\\";
    C.push_back(T);
  }
  {
    TStartupCase T{"self-extracting with two arguments: no wait, no relaunch"};
    T.SelfExtract = true;
    T.Arguments = Copy;
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, first launch"};
    T.Calls = Relaunch;
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, the relaunched copy"};
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = Copy;
    T.Calls = ToTheWizard("C:\\Temp", {"WaitForHandle 77", "CloseKernelHandle 77"});
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, a copy given an empty handle"};
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = {"", "D:\\Setup.exe"};
    T.Calls = ToTheWizard("C:\\Temp", {"WaitForHandle 0", "CloseKernelHandle 0"});
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, the copy finds the starting executable gone"};
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = Copy;
    T.StartingExeExists = false;
    T.Calls = {"InitializeCom", "WaitForHandle 77", "CloseKernelHandle 77", "UninitializeCom"};
    C.push_back(T);
  }
  {
    TStartupCase T{"a second installer of the product"};
    T.SelfExtract = true;
    T.OtherInstallerRuns = true;
    T.Calls = {"InitializeCom", "SetCurrentFolder C:\\Setup", std::string("OpenNamedMutex ") + Mutex + " -> 100",
               "CloseKernelHandle 100", "UninitializeCom"};
    C.push_back(T);
  }
  {
    TStartupCase T{"the product is installed already"};
    T.ProductInstalled = true;
    T.Calls = {"InitializeCom", "UninitializeCom"};
    T.Uninstallers = 1;
    C.push_back(T);
  }
  {
    // The script says self-extracting, but SelfExtract is never read.
    TStartupCase T{"a script that does not load still relaunches"};
    T.SelfExtract = true;
    T.ScriptLoads = false;
    T.Calls = Relaunch;
    C.push_back(T);
  }
  {
    TStartupCase T{"a script that does not load: the copy goes on to the wizard's failure page"};
    T.ScriptLoads = false;
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = Copy;
    T.Calls = ToTheWizard("C:\\Temp", {"WaitForHandle 77", "CloseKernelHandle 77"});
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    C.push_back(T);
  }
  {
    TStartupCase T{"an error in the wizard is shown, and the clean-up follows"};
    T.SelfExtract = true;
    T.WizardThrows = true;
    T.Calls = ToTheWizard("C:\\Setup");
    T.Messages = {"ウィザードの失敗"};
    T.WizardRuns = true;
    T.SourceDir = "C:\\Setup\\";
    C.push_back(T);
  }
  return C;
}

class StartupTest : public InstallerTest {
protected:
  void Prepare(const TStartupCase& C) {
    ResetMachine();
    sim::SetOsVersion(C.Version);
    std::vector<std::string> Script = SampleHeader();
    Script[2] = C.SelfExtract ? "1" : "0";
    if (!C.ScriptLoads) Script[1] = "unknown";
    sim::SetDataResource("PACKDATA", [&] {
      const std::string Pack = MakeMainPack(Script);
      return std::vector<uint8_t>(Pack.begin(), Pack.end());
    }());
    CreateSimFolder("C:\\Setup");
    WriteSimFile("C:\\Setup\\Setup.exe", "MZ the installer");
    if (C.StartingExeExists) {
      CreateSimFolder("D:\\");
      WriteSimFile("D:\\Setup.exe", "MZ the installer");
    }
    sim::SetModuleFileName(C.Module);
    sim::SetCommandArguments(C.Arguments);
    if (C.OtherInstallerRuns) sim::HoldMutexElsewhere(Mutex);
    if (C.ProductInstalled) {
      WriteSimFile("C:\\Setup\\Uninst.exe", "MZ");
      sim::SetRegistryString(HKEY_LOCAL_MACHINE, UninstallKey("SAMPLE_APP"), "UninstallString",
                             "C:\\Setup\\Uninst.exe");
    }
    Application->Title = "";
  }
};

TEST_F(StartupTest, EachWayOfStartingEndsAsItShould) {
  for (const TStartupCase& C : Cases()) {
    Prepare(C);
    bool WizardRan = false, Loaded = false;
    std::string SourceDir, Title;
    const int ExitCode = RunInstaller([&] {
      WizardRan = true;
      SourceDir = InstData->SourceDir;
      Loaded = InstData->Loaded;
      Title = Application->Title;
      if (C.WizardThrows) throw Exception("ウィザードの失敗");
    });
    EXPECT_EQ(ExitCode, 0) << C.Name;
    EXPECT_EQ(sim::ProcessCalls(), C.Calls) << C.Name;
    std::vector<std::string> Messages;
    for (const sim::TMessageBoxCall& Box : sim::MessageBoxes()) Messages.push_back(Box.Text);
    EXPECT_EQ(Messages, C.Messages) << C.Name;
    EXPECT_EQ(WizardRan, C.WizardRuns) << C.Name;
    if (WizardRan) {
      EXPECT_EQ(SourceDir, C.SourceDir) << C.Name;
      EXPECT_EQ(Title, "ZOVETRIA Installer") << C.Name;
      EXPECT_EQ(Loaded, C.ScriptLoads) << C.Name;
    }
    EXPECT_EQ(int(sim::ShellExecutes().size()), C.Uninstallers) << C.Name;
    EXPECT_EQ(InstData, nullptr) << C.Name;
  }
}

TEST_F(StartupTest, TheVersionErrorBoxHasItsCaptionAndOnlyAnOkButton) {
  sim::SetOsVersion({os::opNt, 4, 0});
  RunInstaller([] {});
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(sim::MessageBoxes()[0].Caption, "バージョンエラー");
  EXPECT_EQ(sim::MessageBoxes()[0].Flags, unsigned(mbOk));
}

TEST_F(StartupTest, TheFirstLaunchLeavesACopyOfItselfInTheTemporaryFolder) {
  for (const TStartupCase& C : Cases())
    if (std::string(C.Name) == "multi-file, first launch") Prepare(C);
  RunInstaller([] {});
  TFileStream Copy("C:\\Temp\\QMX1.tmp", fmOpenRead);
  std::string Bytes(size_t(Copy.Size()), '\0');
  Copy.ReadBuffer(Bytes.data(), Copy.Size());
  EXPECT_EQ(Bytes, "MZ the installer");
}

TEST(FormatRelaunchCommand, HoldsTwoFullLengthPathsAndTheHandle) {
  const std::string CopyPath = "C:\\" + std::string(252, 'T') + ".tmp";  // 259 characters
  const std::string StartPath = "D:\\" + std::string(252, 'S') + ".exe";
  ASSERT_EQ(CopyPath.size(), 259u);
  const std::string Line = FormatRelaunchCommand(CopyPath, 2147483647, StartPath);
  EXPECT_EQ(Line, "\"" + CopyPath + "\" 2147483647 \"" + StartPath + "\"");
  EXPECT_EQ(FormatRelaunchCommand("a", 1234, "b"), "\"a\" 1234 \"b\"");
}

}  // namespace
