// Setup.exe's command line on the simulated Windows, from the start-up on:
// the silent install and how it answers the wizard's questions, the exit
// codes with and without /S, and the log of /LOG=FILE.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Application.h"
#include "ExitCodes.h"
#include "Installu.h"
#include "Registry.h"
#include "RunFixture.h"
#include "Startup.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimInstall.h"
#include "sim/SimMachine.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

namespace {

// Registry key under HKEY_LOCAL_MACHINE that a finished install fills in; some cases plant values
// here before the run.
const std::string DemoEntry = UninstallKey("DEMO");

// Every test starts from the same machine: a user in the Administrators group, a product with both
// kinds of pack, and a Windows folder. A case changes that state after SetUp and before Install,
// which builds the main pack from whatever Header holds by then.
class SilentInstallTest : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    SetUpMachine();
    WithMainPack = true;
    Files = SampleFiles();
    UseFiles(Files);
    Header[39] = "<INSTALLDIR>Demo.exe";  // a program to start after the wizard; never after /S
    // Written here and not in Install, so a case can still overwrite C:\Setup\Setup.exe with a
    // damaged one.
    PutSelfExtractPack(Files);
  }
  void SetUpMachine() {
    sim::SetUserName("Hanako");
    // The 0 is the status of the group query and the list holds the members. The user is plain
    // "Hanako" while the member carries the "PC\" prefix, so the check has to match across that
    // difference.
    sim::SetGroupMembers("Administrators", {{0, {"PC\\Hanako"}}});
    sim::AddLibrary(os::NetApiLibraryName, {os::NetApiBufferFreeFunctionName, os::LocalGroupGetMembersFunctionName});
    sim::SetWindowsFolder("C:\\Windows");
  }

  // Setup.exe started with Arguments, to its end.
  int Install(const std::vector<std::string>& Arguments) {
    // Left until now so that a case's changes to Header, such as Header[2] = "0", are in place
    // before the pack is made.
    if (WithMainPack) PutMainPack();
    sim::SetCommandArguments(Arguments);
    return RunInstaller(RunInstallForm);
  }
  // The log's lines after its first, which holds the time.
  static std::vector<std::string> LogLines(const std::string& Path) {
    const std::string Text = Read(Path);
    EXPECT_EQ(Text.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<std::string> Lines;
    std::istringstream In(Text.substr(Text.find("\r\n") + 2));
    // getline splits at the line feed and leaves the carriage return, so the last character of
    // each line is cut off.
    for (std::string Line; std::getline(In, Line);) Lines.push_back(Line.substr(0, Line.size() - 1));
    return Lines;
  }

  std::vector<TProductFile> Files;
  bool WithMainPack = true;  // false: neither the resource nor a "Setup.pak" holds one
};

// Every line of Expected is among Lines, in this order.
testing::AssertionResult InOrder(const std::vector<std::string>& Lines, const std::vector<std::string>& Expected) {
  // At only moves forward, so other lines may stand between the expected ones but the order must
  // hold. With Lines {A, x, B}, Expected {A, B} matches at 0 and 2; with Lines {B, A}, A matches
  // at 1 and nothing is left for B.
  size_t At = 0;
  for (const std::string& Line : Expected) {
    while (At < Lines.size() && Lines[At] != Line) ++At;
    if (At == Lines.size()) {
      std::string All;
      for (const std::string& L : Lines) All += "  " + L + "\n";
      return testing::AssertionFailure() << "no line \"" << Line << "\" where expected in:\n" << All;
    }
    // Steps past the match, so a line expected twice must also be logged twice.
    ++At;
  }
  return testing::AssertionSuccess();
}

TEST_F(SilentInstallTest, InstallsTheProductWithoutAWindowOrAQuestion) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::function<void()> Machine;
    std::string Folder;
  };
  const std::vector<TCase> Cases = {
      {"to the script's folder", {"/S"}, [] {}, "C:\\Demo\\"},
      {"to the folder of /D=", {"/D=C:\\Apps\\デモ", "/s"}, [] {}, "C:\\Apps\\デモ\\"},
      // The registry question is answered "overwrite".
      {"over leftovers of an earlier install",
       {"/S"},
       [] {
         // These entries point into C:\Old, where no file is created. That sets the case apart
         // from "installed already" in the next test, where the registered uninstaller does exist
         // and the run is refused.
         sim::SetRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zovetria\\Demo", "InstallDir", "C:\\Old\\");
         sim::SetRegistryString(HKEY_LOCAL_MACHINE, DemoEntry, "UninstallString", "C:\\Old\\Uninst.exe");
       },
       "C:\\Demo\\"},
      {"into a folder that exists", {"/S", "/D=C:\\Here"}, [] { CreateSimFolder("C:\\Here"); }, "C:\\Here\\"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // GoogleTest calls SetUp once per test, not once per case, so the loop renews the machine
    // itself; otherwise the first case's install would still be there for the second. The first
    // TearDown pairs with the framework's SetUp, and the last SetUp with its TearDown.
    TearDown();
    SetUp();
    C.Machine();
    EXPECT_EQ(Install(C.Arguments), ecSuccess);
    // "<INSTALLDIR>" is 12 characters long, so "<INSTALLDIR>Demo.exe" becomes "Demo.exe" below the
    // case's folder.
    for (const TProductFile& File : Files) EXPECT_EQ(Read(C.Folder + File.Dest.substr(12)), File.Content);
    EXPECT_EQ(Read(C.Folder + "Uninst.exe"), "uninstaller program");
    EXPECT_EQ(sim::RegistryString(HKEY_LOCAL_MACHINE, DemoEntry, "UninstallString"), C.Folder + "Uninst.exe");
    ASSERT_EQ(sim::ShellLinks().size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(sim::ProgramsStarted().empty()) << "the product's program is not started";
    EXPECT_TRUE(sim::ShellExecutes().empty());
    // Both globals must be null again after a run, as the next case starts in the same process.
    EXPECT_EQ(InstallForm, nullptr);
    EXPECT_EQ(InstData, nullptr);
  }
}

TEST_F(SilentInstallTest, AFailureEndsTheRunWithItsCodeAndWithoutABox) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::function<void()> Machine;
    int ExitCode;
  };
  const auto None = [] {};
  // Each case breaks one thing in a machine that would otherwise install. For the space case,
  // 1048576 bytes is 1 MB where the product needs 3 MB; for the file that cannot be written, a
  // folder already has the name Readme.txt. A log that cannot be opened counts as a command line
  // error, not as a write error.
  const std::vector<TCase> Cases = {
      {"an option not understood", {"/S", "/X"}, None, ecBadCommandLine},
      {"a log that cannot be made", {"/S", "/LOG=C:\\No\\Such\\Folder\\setup.log"}, None, ecBadCommandLine},
      {"Windows NT 4",
       {"/S"},
       [] {
         sim::SetOsVersion({os::opNt, 4, 0});
       },
       ecUnsupportedWindows},
      {"not an administrator",
       {"/S"},
       [] {
         sim::SetGroupMembers("Administrators", {{0, {"PC\\Taro"}}});
       },
       ecNotAdministrator},
      {"the group query fails",
       {"/S"},
       [] {
         // A status other than 0 with no members: a query that fails is treated like a user who is
         // not in the group.
         sim::SetGroupMembers("Administrators", {{5, {}}});
       },
       ecNotAdministrator},
      {"installed already: its uninstaller is not opened",
       {"/S"},
       [] {
         // The file has to exist as well as the registry entry for the product to count as
         // installed.
         WriteSimFile("C:\\Setup\\Uninst.exe", "MZ");
         sim::SetRegistryString(HKEY_LOCAL_MACHINE, DemoEntry, "UninstallString", "C:\\Setup\\Uninst.exe");
       },
       ecAlreadyInstalled},
      {"another installer of the product runs",
       {"/S"},
       [] { sim::HoldMutexElsewhere("ZOVETRIAINSTALL_DEMO"); },
       ecAlreadyRunning},
      {"a drive root", {"/S", "/D=C:\\"}, None, ecDestinationRefused},
      {"the Windows folder", {"/S", "/D=C:\\Windows"}, None, ecDestinationRefused},
      {"a name Windows cannot create", {"/S", "/D=C:\\bad<name>"}, None, ecDestinationRefused},
      {"a network folder", {"/S", "/D=\\\\server\\share\\Demo"}, None, ecDestinationRefused},
      {"a drive that does not exist", {"/S", "/D=Q:\\Demo"}, None, ecDestinationRefused},
      {"not enough space", {"/S"}, [] { sim::SetDriveFreeSpace('C', 1048576); }, ecDestinationRefused},
      {"a folder with another program's uninstaller",
       {"/S"},
       [] {
         // No registry entry points at this uninstaller, so it does not make the product
         // "installed already"; the folder itself is refused. An existing folder without one is
         // accepted, as the previous test shows.
         CreateSimFolder("C:\\Demo");
         WriteSimFile("C:\\Demo\\Uninst.exe", "MZ");
       },
       ecDestinationRefused},
      {"no install data", {"/S"}, [this] { WithMainPack = false; }, ecDataDamaged},
      {"a damaged self-extracting pack",
       {"/S"},
       [] { WriteSimFile("C:\\Setup\\Setup.exe", "MZ and no pack"); },
       ecDataDamaged},
      {"a file that cannot be written", {"/S"}, [] { CreateSimFolder("C:\\Demo\\Readme.txt"); }, ecWriteFailed},
      {"the first disk missing", {"/S"}, [this] { Header[2] = "0"; }, ecDiskMissing},
      {"a later disk missing",
       {"/S"},
       [this] {
         // "0" makes this a disk layout. Disk 1 holds two of the four files, so the run gets past
         // the first disk and stops at the second.
         Header[2] = "0";
         WriteSimFile(DiskPath(1), DataPack({Files[0], Files[1]}));
       },
       ecDiskMissing},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    C.Machine();
    EXPECT_EQ(Install(C.Arguments), C.ExitCode);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(sim::ShellExecutes().empty());
    // DisplayName is checked and not UninstallString, because the "installed already" case plants
    // the latter itself.
    EXPECT_FALSE(sim::RegistryString(HKEY_LOCAL_MACHINE, DemoEntry, "DisplayName").has_value());
    // rfind with position 0 can match only at the start of the text, so this says that no recorded
    // call begins with "StartProcess".
    for (const std::string& Call : sim::ProcessCalls()) EXPECT_EQ(Call.rfind("StartProcess", 0), std::string::npos);
    EXPECT_EQ(InstallForm, nullptr);
  }
}

// Without /S the first launch of a disk layout hands over to a temporary copy. A silent run must
// do the work itself, so that its caller gets the real exit code.
TEST_F(SilentInstallTest, ADiskLayoutWithEveryDiskThereInstallsInTheFirstProcess) {
  Header[2] = "0";
  WriteSimFile(DiskPath(1), DataPack({Files[0], Files[1]}));
  WriteSimFile(DiskPath(2), DataPack({Files[2], Files[3]}));
  EXPECT_EQ(Install({"/S"}), ecSuccess);
  for (const TProductFile& File : Files) EXPECT_EQ(Read("C:\\Demo\\" + File.Dest.substr(12)), File.Content);
  EXPECT_TRUE(Boxes().empty());
  for (const std::string& Call : sim::ProcessCalls()) {
    EXPECT_EQ(Call.rfind("StartProcess", 0), std::string::npos) << "no temporary copy";
    EXPECT_EQ(Call.rfind("WaitForHandle", 0), std::string::npos);
  }
}

TEST_F(SilentInstallTest, TheLogNamesTheOptionsEachCheckEverythingWrittenAndTheResult) {
  // The log's folder must exist beforehand: a log that cannot be made ends the run with
  // ecBadCommandLine.
  CreateSimFolder("C:\\Logs");
  const std::string Log = "C:\\Logs\\インストール.log";
  ASSERT_EQ(Install({"/S", "/LOG=" + Log}), ecSuccess);
  // The order follows the run: the checks come first, each folder before the files in it, and the
  // registry entries after the files and the shortcut. InOrder tolerates further lines in between.
  EXPECT_TRUE(InOrder(LogLines(Log),
                      {
                          "オプション: /S /LOG=" + Log,
                          "製品: Demo (DEMO) 1.0、自己解凍",
                          "レジストリ: 以前の登録はありません。",
                          "管理者: Hanako は Administrators のメンバーです。",
                          "空き容量: Cドライブ 必要 3MB、空き 10240MB",
                          "インストール先 C:\\Demo\\: 新しいフォルダを作成してインストールします。",
                          "フォルダ: C:\\Demo",
                          "フォルダ: C:\\Demo\\Sub",
                          "フォルダ: C:\\Demo\\Sub\\Deep",
                          "ファイル: C:\\Demo\\Demo.exe",
                          "ファイル: C:\\Demo\\Readme.txt",
                          "ファイル: C:\\Demo\\Sub\\Sub.dat",
                          "ファイル: C:\\Demo\\Sub\\Deep\\Deep.txt",
                          "ファイル: C:\\Demo\\Uninst.exe",
                          "フォルダ: C:\\Demo\\Links",
                          "ショートカット: C:\\Demo\\Links\\Demo.lnk → C:\\Demo\\Demo.exe",
                          "レジストリ: HKEY_LOCAL_MACHINE\\" + DemoEntry + " DisplayName = Demo",
                          "レジストリ: HKEY_LOCAL_MACHINE\\" + DemoEntry + " UninstallString = C:\\Demo\\Uninst.exe",
                          "レジストリ: HKEY_LOCAL_MACHINE\\" + DemoEntry + " VersionMajor = 1",
                          "レジストリ: HKEY_LOCAL_MACHINE\\SOFTWARE\\Zovetria\\Demo InstallDir = C:\\Demo\\",
                          "結果: 0 インストールが完了しました。",
                      }));
}

TEST_F(SilentInstallTest, TheLogOfAFailedRunSaysWhatStoppedIt) {
  struct TCase {
    std::vector<std::string> Arguments;
    std::function<void()> Machine;
    std::vector<std::string> Lines;
  };
  // In the last case /LOG= comes after the wrong /Z and is still honoured, so the log can tell of
  // the error. The options line leaves /Z out, and the line breaks of the usage text turn into
  // spaces to keep the message on one log line.
  const std::vector<TCase> Cases = {
      {{"/S", "/D=C:\\Windows\\Demo"},
       [] {},
       {"インストール先 C:\\Windows\\Demo\\: システムのフォルダにはインストールできません。",
        "結果: 7 インストール先にはインストールできません。"}},
      {{"/S"},
       [this] { Header[2] = "0"; },
       {"エラー：C:\\Setup\\Data1.pak が見つかりません。", "結果: 9 ディスクが見つかりません。"}},
      {{"/S", "/Z"},
       [] {},
       {"オプション: /S /LOG=C:\\Logs\\setup.log",
        "コマンドラインのオプション「/Z」が不正です。  使用できるオプション： /S\t\tサイレントインストール "
        "/D=フォルダ\tインストール先 /LOG=ファイル\tログファイル",
        "結果: 1 コマンドラインが不正です。"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Lines.front());
    TearDown();
    SetUp();
    C.Machine();
    // Must follow SetUp, which starts the machine afresh.
    CreateSimFolder("C:\\Logs");
    std::vector<std::string> Arguments = C.Arguments;
    Arguments.push_back("/LOG=C:\\Logs\\setup.log");
    Install(Arguments);
    EXPECT_TRUE(InOrder(LogLines("C:\\Logs\\setup.log"), C.Lines));
  }
}

// The wizard worked by a user who says yes to everything, until it closes.
void ClickThrough() {
  sim::QueueUserAction([] {
    // Looked up when the action runs and not when it is queued, because callers queue the first
    // click before the form exists.
    TInstallForm& Form = *InstallForm;
    switch (Form.Page()) {
      case psLicense:
        Form.LicenseAgree->UserClick();
        Form.NextButton->UserClick();
        break;
      case psInstalling:
        break;  // the run goes on in the idle turns
      case psMessage:
      case psFinishRun:
        Form.NextButton->UserClick();  // finish: the form closes
        return;
      default:
        Form.NextButton->UserClick();
        break;
    }
    // One action handles one page and then queues the next. The final pages return before this, as
    // the form is gone after their click.
    ClickThrough();
  });
}

TEST_F(SilentInstallTest, TheWizardsExitCodeSaysHowItEnded) {
  struct TCase {
    const char* Name;
    std::function<void()> Machine;
    std::function<void()> User;
    int ExitCode;
  };
  const auto None = [] {};
  const std::vector<TCase> Cases = {
      {"installed", None, ClickThrough, ecSuccess},
      {"left on the welcome page", None, [] {}, ecCancelled},
      {"cancelled on the welcome page", None,
       [] { sim::QueueUserAction([] { InstallForm->CancelButton->UserClick(); }); }, ecCancelled},
      {"not an administrator",
       [] {
         sim::SetGroupMembers("Administrators", {{0, {}}});
       },
       ClickThrough, ecNotAdministrator},
      {"the overwrite declined",
       [] {
         sim::SetRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zovetria\\Demo", "InstallDir", "C:\\Old\\");
         // Answers the overwrite question with no; the silent install meets the same leftovers and
         // overwrites them.
         sim::AnswerMessageBox(idCancel);
       },
       ClickThrough, ecCancelled},
      {"a damaged self-extracting pack", [] { WriteSimFile("C:\\Setup\\Setup.exe", "MZ and no pack"); }, ClickThrough,
       ecDataDamaged},
      {"cancelled at a disk prompt",
       [this] {
         // Disk 1 holds just the first file, so the wizard has to ask for another disk. The two
         // answers are used in order: the first accepts the new folder, the second cancels that
         // prompt.
         Header[2] = "0";
         WriteSimFile(DiskPath(1), DataPack({Files[0]}));
         sim::AnswerMessageBox(idOk);  // the folder is created
         sim::AnswerMessageBox(idCancel);
       },
       ClickThrough, ecCancelled},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    C.Machine();
    C.User();
    // A relaunched copy, so a disk layout runs in this process as it would in the copy.
    const bool Disks = Header[2] == "0";
    // The module path and the two arguments, a handle to wait for and the starting executable, are
    // what a relaunched copy sees. Without them the run would end with ecHandedOver before any
    // wizard page.
    if (Disks) sim::SetModuleFileName("C:\\Temp\\QMX1.tmp");
    EXPECT_EQ(Install(Disks ? std::vector<std::string>{"7", "C:\\Setup\\Setup.exe"} : std::vector<std::string>{}),
              C.ExitCode);
    EXPECT_EQ(InstallForm, nullptr);
  }
}

TEST_F(SilentInstallTest, TheWizardWritesTheLogToo) {
  CreateSimFolder("C:\\Logs");
  // Queued before Install, which returns only when the wizard has ended.
  ClickThrough();
  ASSERT_EQ(Install({"/LOG=C:\\Logs\\wizard.log", "/D=C:\\Chosen"}), ecSuccess);
  EXPECT_EQ(Read("C:\\Chosen\\Demo.exe"), Files[0].Content) << "/D= is the folder the destination page offers";
  EXPECT_TRUE(InOrder(LogLines("C:\\Logs\\wizard.log"),
                      {"オプション: /LOG=C:\\Logs\\wizard.log /D=C:\\Chosen", "ファイル: C:\\Chosen\\Demo.exe",
                       "結果: 0 インストールが完了しました。"}));
  EXPECT_EQ(sim::ProgramsStarted().size(), 1u) << "the wizard's finish starts the product's program";
}

}  // namespace
