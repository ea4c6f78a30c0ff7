/*
 * Runs the installer's start-up on the simulated Windows with a lambda in the wizard's place, and
 * checks how each way of starting it ends. Cases builds a table whose rows hold both the situation
 * and the expected outcome; Prepare turns the first half into a simulated machine, and the main
 * test runs RunInstaller and compares the second half. The recorded process calls are compared as
 * a whole list, so their order counts as much as their presence. The remaining tests look closer
 * at the version error box, the temporary copy and the command line that starts it.
 */
#include "Startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application.h"
#include "ExitCodes.h"
#include "InstallerFixture.h"
#include "Installu.h"
#include "Registry.h"
#include "Streams.h"
#include "sim/Sim.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

namespace {

using TCalls = std::vector<std::string>;

// Ends in the product's identifier, SAMPLE_APP, so installers of different products do not block
// each other.
const char* const Mutex = "ZOVETRIAINSTALL_SAMPLE_APP";

// The defaults describe a plain first launch of a multi-file installer on a supported Windows,
// with nothing expected to happen. A row sets only what differs, and an expectation left empty is
// still checked: empty Calls means that no process call may be made.
struct TStartupCase {
  explicit TStartupCase(const char* AName) : Name(AName) {}
  // Holds the pointer and not the text, so rows are named with string literals.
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
  bool InstalledIsOlder = false;  // registered as version 3.13; the script is 3.14
  int Answer = idOk;              // to the question whether to update
  bool WizardThrows = false;
  // What it does.
  TCalls Calls;
  std::vector<std::string> Messages;
  bool WizardRuns = false;
  // This and the other values seen by the wizard are compared only in rows where the wizard runs.
  std::string SourceDir = "";
  // Number of ShellExecute calls, which is how the start-up opens an installed product's
  // uninstaller.
  int Uninstallers = 0;
  int ExitCode = ecSuccess;
  bool Silent = false;  // what the wizard is told
  std::string Folder;
  // Stays empty unless an older version is being updated.
  std::string UpdateDir;
};

// What the stand-in for the wizard leaves as its outcome, so the tests see
// it come out of the start-up unchanged.
constexpr int WizardExitCode = ecWriteFailed;

// The calls of a process that gets as far as the wizard, with the mutex
// created; Before comes after COM is up.
TCalls ToTheWizard(const std::string& Folder, const TCalls& Before = {}) {
  // The mutex is first opened, where 0 means that no other installer holds it, and only then
  // created. The release and the COM clean-up close the list, so a row using it also checks that
  // both happen after the wizard ends.
  TCalls Calls{"InitializeCom"};
  Calls.insert(Calls.end(), Before.begin(), Before.end());
  Calls.insert(Calls.end(),
               {"SetCurrentFolder " + Folder, std::string("OpenNamedMutex ") + Mutex + " -> 0",
                std::string("CreateNamedMutex ") + Mutex + " -> 100", "ReleaseNamedMutex 100", "UninitializeCom"});
  return Calls;
}

// The calls of a first launch that goes on from a temporary copy, which is
// given Options after its own arguments.
TCalls RelaunchWith(const std::string& Options) {
  // The first process opens a handle to itself and passes its number, 100, to the copy, which
  // waits on it until this process is gone. No mutex appears here: taking it is left to the copy,
  // which would otherwise find it held. Options follows the closing quote directly, so it has to
  // begin with a space.
  return {
      "InitializeCom",
      "CreateTempFile C:\\Temp\\ QMX -> C:\\Temp\\QMX1.tmp",
      "CopyFileOver C:\\Setup\\Setup.exe C:\\Temp\\QMX1.tmp",
      "OpenOwnProcessForWait -> 100",
      "StartProcess \"C:\\Temp\\QMX1.tmp\" 100 \"C:\\Setup\\Setup.exe\"" + Options,
      "CloseKernelHandle 100",
      "DeleteAtRestart C:\\Temp\\QMX1.tmp",
      "UninitializeCom",
  };
}
const TCalls Relaunch = RelaunchWith("");

std::vector<TStartupCase> Cases() {
  const char* const VersionError = "このバージョンのWindowsには対応しておりません。";
  // What a relaunched copy is given: the handle to wait for and the executable the user started.
  // That one lies on D: while the modules lie on C:, so a row can tell the source folder from the
  // program's own.
  const std::vector<std::string> Copy = {"77", "D:\\Setup.exe"};
  std::vector<TStartupCase> C;
  {
    TStartupCase T{"Windows NT 4"};
    T.Version = {os::opNt, 4, 0};
    T.Messages = {VersionError};
    T.ExitCode = ecUnsupportedWindows;
    C.push_back(T);
  }
  {
    TStartupCase T{"Windows 9x"};
    // The version number would pass on Windows NT, so it is the platform that gets this one
    // refused.
    T.Version = {os::opWindows9x, 5, 0};
    T.Messages = {VersionError};
    T.ExitCode = ecUnsupportedWindows;
    C.push_back(T);
  }
  {
    TStartupCase T{"Windows NT 4, silent: no box"};
    T.Version = {os::opNt, 4, 0};
    T.Arguments = {"/S"};
    T.ExitCode = ecUnsupportedWindows;
    C.push_back(T);
  }
  {
    TStartupCase T{"self-extracting, started by the user"};
    T.SelfExtract = true;
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.SourceDir = "C:\\Setup\\";
    T.ExitCode = WizardExitCode;
    C.push_back(T);
  }
  {
    TStartupCase T{"self-extracting with two arguments: no wait, no relaunch"};
    T.SelfExtract = true;
    T.Arguments = Copy;
    // Handle 77 is neither waited for nor closed, yet the second argument still decides the source
    // folder, D:\.
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    T.ExitCode = WizardExitCode;
    C.push_back(T);
  }
  {
    TStartupCase T{"self-extracting, options in any case reach the wizard"};
    T.SelfExtract = true;
    T.Arguments = {"/d=C:\\Apps\\サンプル", "/s"};
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.SourceDir = "C:\\Setup\\";
    T.ExitCode = WizardExitCode;
    T.Silent = true;
    T.Folder = "C:\\Apps\\サンプル";
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, first launch"};
    T.Calls = Relaunch;
    T.ExitCode = ecHandedOver;
    C.push_back(T);
  }
  {
    // Quoted, so the copy gets back a folder ending in a backslash.
    TStartupCase T{"multi-file, first launch with options: the copy is given them"};
    T.Arguments = {"/D=C:\\My Apps\\"};
    T.Calls = RelaunchWith(" \"/D=C:\\My Apps\\\\\"");
    T.ExitCode = ecHandedOver;
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, silent first launch: no copy, the wizard runs here"};
    T.Arguments = {"/S"};
    // A silent run stays in the first process, so its exit code is the wizard's and not
    // ecHandedOver.
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.SourceDir = "C:\\Setup\\";
    T.ExitCode = WizardExitCode;
    T.Silent = true;
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, the relaunched copy"};
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = Copy;
    // The wait comes before everything but COM. The current folder is that of the copy, C:\Temp,
    // while the source folder comes from the second argument.
    T.Calls = ToTheWizard("C:\\Temp", {"WaitForHandle 77", "CloseKernelHandle 77"});
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    T.ExitCode = WizardExitCode;
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, a relaunched copy given options"};
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = {"77", "D:\\Setup.exe", "/D=C:\\My Apps\\"};
    T.Calls = ToTheWizard("C:\\Temp", {"WaitForHandle 77", "CloseKernelHandle 77"});
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    T.ExitCode = WizardExitCode;
    T.Folder = "C:\\My Apps\\";
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, a copy given an empty handle"};
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = {"", "D:\\Setup.exe"};
    // An empty handle argument is read as 0 and goes through the same wait and close.
    T.Calls = ToTheWizard("C:\\Temp", {"WaitForHandle 0", "CloseKernelHandle 0"});
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    T.ExitCode = WizardExitCode;
    C.push_back(T);
  }
  {
    TStartupCase T{"multi-file, the copy finds the starting executable gone"};
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = Copy;
    T.StartingExeExists = false;
    // The wait is still done first; then the run ends without a box, before the current folder is
    // set or the mutex touched.
    T.Calls = {"InitializeCom", "WaitForHandle 77", "CloseKernelHandle 77", "UninitializeCom"};
    T.ExitCode = ecDataDamaged;
    C.push_back(T);
  }
  {
    TStartupCase T{"a second installer of the product"};
    T.SelfExtract = true;
    T.OtherInstallerRuns = true;
    // Opening the mutex succeeds here, so the handle is closed again, none is created and the
    // wizard is not reached.
    T.Calls = {"InitializeCom", "SetCurrentFolder C:\\Setup", std::string("OpenNamedMutex ") + Mutex + " -> 100",
               "CloseKernelHandle 100", "UninitializeCom"};
    T.ExitCode = ecAlreadyRunning;
    C.push_back(T);
  }
  {
    TStartupCase T{"the product is installed already"};
    T.ProductInstalled = true;
    // The check comes before the relaunch: this is a multi-file installer, but no temporary copy
    // is made.
    T.Calls = {"InitializeCom", "UninitializeCom"};
    T.Uninstallers = 1;
    T.ExitCode = ecAlreadyInstalled;
    C.push_back(T);
  }
  {
    TStartupCase T{"the product is installed already, silent: its uninstaller is not opened"};
    T.ProductInstalled = true;
    T.Arguments = {"/S"};
    T.Calls = {"InitializeCom", "UninitializeCom"};
    T.ExitCode = ecAlreadyInstalled;
    C.push_back(T);
  }
  // Registered as version 3.13, where the script is 3.14: an update.
  const auto OlderInstalled = [](const char* Name) {
    TStartupCase T{Name};
    T.SelfExtract = true;
    T.ProductInstalled = true;
    T.InstalledIsOlder = true;
    // Of no effect in the row where the user declines, as the wizard does not run there.
    T.SourceDir = "C:\\Setup\\";
    return T;
  };
  const std::string UpdateQuestion =
      "「サンプル」のバージョン3.13がインストールされています。\nバージョン3.14に更新しますか？";
  {
    TStartupCase T = OlderInstalled("an older version is installed: the user updates it");
    T.Calls = ToTheWizard("C:\\Setup");
    T.Messages = {UpdateQuestion};
    T.WizardRuns = true;
    T.ExitCode = WizardExitCode;
    // The folder of the UninstallString that Prepare registers, which is where the older version
    // is installed.
    T.UpdateDir = "C:\\Setup\\";
    C.push_back(T);
  }
  {
    TStartupCase T = OlderInstalled("an older version is installed: the user does not update it");
    T.Answer = idCancel;
    // Declining ends the run before the mutex is touched, and the uninstaller is not opened.
    T.Calls = {"InitializeCom", "UninitializeCom"};
    T.Messages = {UpdateQuestion};
    T.ExitCode = ecCancelled;
    C.push_back(T);
  }
  {
    TStartupCase T = OlderInstalled("an older version is installed, silent: it is updated without a question");
    T.Arguments = {"/S"};
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.ExitCode = WizardExitCode;
    T.Silent = true;
    T.UpdateDir = "C:\\Setup\\";
    C.push_back(T);
  }
  {
    // The script says self-extracting, but SelfExtract is never read.
    TStartupCase T{"a script that does not load still relaunches"};
    T.SelfExtract = true;
    T.ScriptLoads = false;
    T.Calls = Relaunch;
    T.ExitCode = ecHandedOver;
    C.push_back(T);
  }
  {
    TStartupCase T{"a script that does not load: the copy goes on to the wizard's failure page"};
    T.ScriptLoads = false;
    T.Module = "C:\\Temp\\QMX1.tmp";
    T.Arguments = Copy;
    // The copy does not stop at the broken script but passes it on, and the main test checks that
    // the wizard sees Loaded as false.
    T.Calls = ToTheWizard("C:\\Temp", {"WaitForHandle 77", "CloseKernelHandle 77"});
    T.WizardRuns = true;
    T.SourceDir = "D:\\";
    T.ExitCode = WizardExitCode;
    C.push_back(T);
  }
  {
    TStartupCase T{"an error in the wizard is shown, and the clean-up follows"};
    T.SelfExtract = true;
    T.WizardThrows = true;
    // The same calls as in a successful run: the mutex is released and COM closed although the
    // wizard threw.
    T.Calls = ToTheWizard("C:\\Setup");
    T.Messages = {"ウィザードの失敗"};
    T.WizardRuns = true;
    T.SourceDir = "C:\\Setup\\";
    T.ExitCode = ecUnexpected;
    C.push_back(T);
  }
  {
    TStartupCase T{"an error in the silent wizard is not shown"};
    T.SelfExtract = true;
    T.WizardThrows = true;
    T.Arguments = {"/S"};
    T.Calls = ToTheWizard("C:\\Setup");
    T.WizardRuns = true;
    T.SourceDir = "C:\\Setup\\";
    T.ExitCode = ecUnexpected;
    T.Silent = true;
    C.push_back(T);
  }
  // Begins with the closing bracket of the quoted option, which each row below puts in front of
  // it.
  const std::string Usage =
      "」が不正です。\n\n使用できるオプション：\n/S\t\tサイレントインストール\n/D=フォルダ\tインストール先\n"
      "/LOG=ファイル\tログファイル";
  for (const std::vector<std::string>& Wrong :
       {std::vector<std::string>{"/X"}, {"/S=1"}, {"/D"}, {"/D="}, {"/LOG"}, {"/D=C:\\A", "/D=C:\\B"}}) {
    TStartupCase T{"an option not understood"};
    T.Arguments = Wrong;
    // The message names the last argument of each list. For the repeated /D= that is the second
    // one, C:\B, as the first was still acceptable.
    T.Messages = {"コマンドラインのオプション「" + Wrong.back() + Usage};
    T.ExitCode = ecBadCommandLine;
    C.push_back(T);
  }
  {
    TStartupCase T{"an option not understood, silent: no box"};
    // /S comes after the wrong option and still suppresses the box, so the arguments behind an
    // error count too.
    T.Arguments = {"/Q", "/S"};
    T.ExitCode = ecBadCommandLine;
    C.push_back(T);
  }
  return C;
}

class StartupTest : public InstallerTest {
protected:
  void Prepare(const TStartupCase& C) {
    // Must come first: it clears what the previous row left, including the recorded calls and
    // boxes.
    ResetMachine();
    sim::SetOsVersion(C.Version);
    std::vector<std::string> Script = SampleHeader();
    Script[2] = C.SelfExtract ? "1" : "0";
    if (!C.ScriptLoads) Script[1] = "unknown";
    sim::SetDataResource("PACKDATA", [&] {
      // Kept in a named variable because begin and end have to come from the same string.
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
      // Without the version values the product counts as installed already; 3.13 against the
      // script's 3.14 makes it an update.
      if (C.InstalledIsOlder) {
        sim::SetRegistryInteger(HKEY_LOCAL_MACHINE, UninstallKey("SAMPLE_APP"), "VersionMajor", 3);
        sim::SetRegistryInteger(HKEY_LOCAL_MACHINE, UninstallKey("SAMPLE_APP"), "VersionMinor", 13);
      }
    }
    sim::AnswerMessageBox(C.Answer);
    // Application outlives a row, so its title is cleared to show that each run sets it anew.
    Application->Title = "";
  }
};

TEST_F(StartupTest, EachWayOfStartingEndsAsItShould) {
  for (const TStartupCase& C : Cases()) {
    Prepare(C);
    bool WizardRan = false, Loaded = false;
    std::string SourceDir, Title, UpdateDir;
    TSetupOptions Options;
    const int ExitCode = RunInstaller([&](const TSetupOptions& Given) {
      WizardRan = true;
      Options = Given;
      // InstData is null again once RunInstaller returns, so everything to be checked is taken out
      // here, before the possible throw.
      SourceDir = InstData->SourceDir;
      UpdateDir = InstData->UpdateDir;
      Loaded = InstData->Loaded;
      Title = Application->Title;
      if (C.WizardThrows) throw Exception("ウィザードの失敗");
      // The wizard reports its outcome through Application, and RunInstaller must return this
      // value unchanged.
      Application->ExitCode = WizardExitCode;
    });
    EXPECT_EQ(ExitCode, C.ExitCode) << C.Name;
    EXPECT_EQ(sim::ProcessCalls(), C.Calls) << C.Name;
    std::vector<std::string> Messages;
    for (const sim::TMessageBoxCall& Box : sim::MessageBoxes()) Messages.push_back(Box.Text);
    EXPECT_EQ(Messages, C.Messages) << C.Name;
    EXPECT_EQ(WizardRan, C.WizardRuns) << C.Name;
    if (WizardRan) {
      EXPECT_EQ(SourceDir, C.SourceDir) << C.Name;
      EXPECT_EQ(Title, "ZOVETRIA Installer") << C.Name;
      EXPECT_EQ(Loaded, C.ScriptLoads) << C.Name;
      EXPECT_EQ(Options.Silent, C.Silent) << C.Name;
      EXPECT_EQ(Options.Folder, C.Folder) << C.Name;
      EXPECT_EQ(UpdateDir, C.UpdateDir) << C.Name;
    }
    EXPECT_EQ(int(sim::ShellExecutes().size()), C.Uninstallers) << C.Name;
    EXPECT_EQ(InstData, nullptr) << C.Name;
  }
}

TEST_F(StartupTest, TheVersionErrorBoxHasItsCaptionAndOnlyAnOkButton) {
  sim::SetOsVersion({os::opNt, 4, 0});
  RunInstaller([](const TSetupOptions&) {});
  // An ASSERT, since the lines below index the first box.
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(sim::MessageBoxes()[0].Caption, "バージョンエラー");
  EXPECT_EQ(sim::MessageBoxes()[0].Flags, unsigned(mbOk));
}

TEST_F(StartupTest, TheFirstLaunchLeavesACopyOfItselfInTheTemporaryFolder) {
  // Prepares just the one row. Name is a char pointer, so it is wrapped in a string to compare the
  // text and not the address.
  for (const TStartupCase& C : Cases())
    if (std::string(C.Name) == "multi-file, first launch") Prepare(C);
  RunInstaller([](const TSetupOptions&) {});
  TFileStream Copy("C:\\Temp\\QMX1.tmp", fmOpenRead);
  // Sized before the read, because ReadBuffer fills memory that must already be there.
  std::string Bytes(size_t(Copy.Size()), '\0');
  Copy.ReadBuffer(Bytes.data(), Copy.Size());
  EXPECT_EQ(Bytes, "MZ the installer");
}

TEST(FormatRelaunchCommand, HoldsTwoFullLengthPathsAndTheHandle) {
  // 3 + 252 + 4 = 259 characters, the longest path that fits Windows' MAX_PATH of 260 with its
  // terminating null. The handle below is the largest signed 32-bit number, so all parts have
  // their full length at once.
  const std::string CopyPath = "C:\\" + std::string(252, 'T') + ".tmp";  // 259 characters
  const std::string StartPath = "D:\\" + std::string(252, 'S') + ".exe";
  ASSERT_EQ(CopyPath.size(), 259u);
  const std::string Line = FormatRelaunchCommand(CopyPath, 2147483647, StartPath, "");
  EXPECT_EQ(Line, "\"" + CopyPath + "\" 2147483647 \"" + StartPath + "\"");
  EXPECT_EQ(FormatRelaunchCommand("a", 1234, "b", ""), "\"a\" 1234 \"b\"");
  // The options arrive already quoted, and the space before them is added here; the calls with
  // empty options leave no trailing space.
  EXPECT_EQ(FormatRelaunchCommand("a", 1234, "b", "\"/S\""), "\"a\" 1234 \"b\" \"/S\"");
}

}  // namespace
