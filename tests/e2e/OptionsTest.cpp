// The real Setup.exe started with options, as an administrator's script
// starts it: /S installs without a window and ends with an exit code for
// each outcome, /D= chooses the folder, /LOG= writes a UTF-8 log, also with
// the wizard, and the options reach the temporary copy a disk layout goes
// on from. The installers are the run's fixtures (run.cmake).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExitCodes.h"
#include "Installu.h"
#include "RunSteps.h"
#include "os/Install.h"
#include "os/Process.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr int CsidlWindows = 36;
constexpr int CsidlPrograms = 2;
// Bounds a whole installation, silent or in the wizard, where StepTimeoutMs bounds a single
// reaction.
constexpr int RunTimeoutMs = 120000;
const char* const RunCaption = "走行試験 インストーラー";

std::string Fixture(const std::string& Kind) { return Places().Fixtures + "run\\" + Kind + "\\"; }

// Binary mode keeps the packs byte for byte; text mode on Windows would write each "\n" as "\r\n".
void CopyOver(const std::string& From, const std::string& To) {
  std::ofstream(fs::u8path(To), std::ios::binary) << ReadFile(From);
}

// Work\Name\ with Setup.exe, the fixture's main pack and, for the disk
// layout, the data packs of Disks; a self-extracting fixture's data pack
// follows the executable.
std::string PrepareRun(const std::string& Name, const std::string& Kind, int Disks) {
  // The same Name gives the same folder, so it is emptied first: EachSilentFailure prepares
  // "failing-sfx" three times, and a pack from an earlier run must not stand in for one left out
  // on purpose.
  const std::string Folder = Places().Work + Name + "\\";
  std::error_code Ignored;
  fs::remove_all(fs::u8path(Folder), Ignored);
  fs::create_directories(fs::u8path(Folder));
  CopyOver(Fixture(Kind) + "Setup.pak", Folder + "Setup.pak");
  std::ofstream Setup(fs::u8path(Folder + "Setup.exe"), std::ios::binary);
  Setup << ReadFile(Places().Setup);
  // Disks == 0 means self-extracting: the data pack is appended straight after the executable's
  // bytes. The stream closes when the function returns, so Setup.exe is complete before a caller
  // starts it.
  if (Disks == 0) Setup << ReadFile(Fixture(Kind) + "Data.pak");
  // Copies Data1.pak up to Data<Disks>.pak. A number below what the layout needs makes a missing
  // disk: with Disks = 1, Data2.pak is absent.
  for (int Disk = 1; Disk <= Disks; ++Disk) {
    const std::string Pack = "Data" + std::to_string(Disk) + ".pak";
    CopyOver(Fixture(Kind) + Pack, Folder + Pack);
  }
  return Folder;
}

struct TEnded {
  unsigned long ExitCode = 0;
  bool WindowShown = false;
};

// Starts the folder's Setup.exe with Arguments and waits for it to end,
// watching all the while that it shows no window.
TEnded RunToTheEnd(const std::string& Folder, const std::string& Arguments) {
  driver::TProcess Process = driver::StartProgram(Folder + "Setup.exe", Folder, Arguments);
  if (Process == nullptr) throw TWaitFailed("could not start " + Folder + "Setup.exe: " + driver::StartError());
  const unsigned long Id = driver::ProgramId(Process);
  TEnded Ended;
  // The condition does two jobs on each poll: it notes a visible window, then asks whether the
  // process has ended. WindowShown is never reset, so a window that closes again still counts.
  WaitUntil("Setup.exe " + Arguments + " to end", RunTimeoutMs, [&] {
    if (!driver::VisibleWindowsOf(Id).empty()) Ended.WindowShown = true;
    // A timeout of 0 only asks and does not block, which leaves the pace and the limit to
    // WaitUntil.
    return driver::WaitForExit(Process, 0);
  });
  // The exit code has to be read while the process handle is still open.
  Ended.ExitCode = driver::ExitCodeOf(Process);
  driver::CloseProcess(Process);
  return Ended;
}

// The log's lines after its first, which holds the time; checks the mark
// that says UTF-8.
std::vector<std::string> LogLines(const std::string& Path) {
  // The vector returned begins with the log's first line, which still carries the three bytes of
  // the mark. The mark is checked with EXPECT, so the lines are returned even when it is absent
  // and the caller's checks still run.
  const std::string Text = ReadFile(Path);
  EXPECT_EQ(Text.substr(0, 3), "\xEF\xBB\xBF") << Path;
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  // The log ends its lines with "\r\n" and getline removes only the "\n", so the last character is
  // cut off: "abc\r" has 4 characters and substr(0, 3) leaves "abc".
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line.substr(0, Line.size() - 1));
  return Lines;
}

// Compares whole lines, so a wanted text that is only part of a longer line does not count.
bool HasLine(const std::vector<std::string>& Lines, const std::string& Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

std::string Listed(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += "  " + Line + "\n";
  return Text;
}

class Options : public TInstallerScenario {
protected:
  // COM has to be ready on this thread before os::ReadShellLink, since Windows reads shortcuts
  // through a COM object.
  void SetUp() override { ASSERT_TRUE(os::InitializeCom()); }
  void TearDown() override {
    os::UninitializeCom();
    TInstallerScenario::TearDown();
  }
};

TEST_F(Options, ASilentInstallWritesEverythingWithoutAWindowAndLogsIt) {
  // 38 is the folder number that QvbuildTest.cpp names CsidlProgramFiles.
  const std::string Install = SpecialFolder(38) + "走行試験\\SFX\\";
  // Entries left by an earlier run would make this first start end with ecAlreadyInstalled, as the
  // second start below does.
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", Install);
  const std::string Folder = PrepareRun("silent", "sfx", 0);
  const std::string Log = Places().Work + "サイレント ログ.txt";
  // The quotes go round the whole option because the log's name holds a space; without them it
  // would be split into two arguments.
  const TEnded Ended = RunToTheEnd(Folder, "/S \"/LOG=" + Log + "\"");
  EXPECT_EQ(Ended.ExitCode, unsigned(ecSuccess));
  EXPECT_FALSE(Ended.WindowShown);

  // Each pair is a file's name in the fixture's flat src folder and its place below the install
  // folder, so Note.txt must arrive as Docs\Deep\Note.txt. The contents are compared inside
  // EXPECT_TRUE, which keeps whole files out of a failure message.
  for (const auto& [Entry, Dest] : {std::pair<const char*, const char*>{"App.exe", "App.exe"},
                                    {"Readme.txt", "Docs\\Readme.txt"},
                                    {"Note.txt", "Docs\\Deep\\Note.txt"},
                                    {"Level.dat", "Data\\Level.dat"}})
    EXPECT_TRUE(ReadFile(Install + Dest) == ReadFile(Fixture("sfx") + "src\\" + Entry)) << Dest << " differs";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_SFX"), "UninstallString"), Install + "Uninst.exe");
  const std::string Link = SpecialFolder(CsidlPrograms) + "走行試験\\走行試験.lnk";
  std::string Target, Working;
  EXPECT_TRUE(os::ReadShellLink(Link, Target, Working));
  EXPECT_EQ(Target, Install + "App.exe");

  const std::vector<std::string> Lines = LogLines(Log);
  // Each line must be present, but their order is not checked. The first one shows the /LOG=
  // option as the program understood it, without the quotes of the command line.
  for (const std::string& Line : std::vector<std::string>{
           "オプション: /S /LOG=" + Log,
           "製品: 走行試験 (RUN_SFX) 2.5、自己解凍",
           "インストール先 " + Install + ": 新しいフォルダを作成してインストールします。",
           "フォルダ: " + Install + "Docs\\Deep",
           "ファイル: " + Install + "Docs\\Deep\\Note.txt",
           "ファイル: " + Install + "Uninst.exe",
           "ショートカット: " + Link + " → " + Install + "App.exe",
           "レジストリ: HKEY_LOCAL_MACHINE\\" + UninstallKey("RUN_SFX") + " DisplayName = 走行試験",
           "レジストリ: HKEY_CURRENT_USER\\Software\\E2E\\RunSfx Memo = 試験用の値",
           std::string("結果: 0 インストールが完了しました。"),
       })
    EXPECT_TRUE(HasLine(Lines, Line)) << Line << "\nnot in\n" << Listed(Lines);
  // Only the start and the part about Administrators are compared, so the text between them may
  // differ from machine to machine.
  EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(), [](const std::string& L) {
    return L.rfind("管理者: ", 0) == 0 && L.find(" は Administrators のメンバーです。") != std::string::npos;
  })) << Listed(Lines);

  // Installed now: a second silent start opens no uninstaller and says so.
  const TEnded Again = RunToTheEnd(Folder, "/S");
  EXPECT_EQ(Again.ExitCode, unsigned(ecAlreadyInstalled));
  EXPECT_FALSE(Again.WindowShown);
  // RunToTheEnd watches the windows of the process it started; this looks at all top windows of
  // the class, and so also catches an uninstaller running as a process of its own.
  EXPECT_TRUE(driver::TopWindows("OxForm").empty()) << "no uninstaller window";
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", Install);
}

TEST_F(Options, EachSilentFailureEndsWithItsCodeWithoutAWindow) {
  const std::string Windows = SpecialFolder(CsidlWindows);
  const struct {
    const char* Name;
    const char* Kind;
    // 0 picks the self-extracting layout, any other number the count of data packs copied. It also
    // selects the registry entry checked at the end of the loop.
    int Disks;
    std::string Arguments;
    unsigned long ExitCode;
    std::string Result;  // the log's last line
    std::string Reason;  // the line before it; empty: the missing disk's
  } Cases[] = {
      {"the Windows folder", "sfx", 0, "\"/D=" + Windows + "走行試験\" /S", ecDestinationRefused,
       "結果: 7 インストール先にはインストールできません。",
       "インストール先 " + Windows + "走行試験\\: システムのフォルダにはインストールできません。"},
      {"a name Windows cannot create", "sfx", 0, "/S \"/D=C:\\E2E\\bad<name>\"", ecDestinationRefused,
       "結果: 7 インストール先にはインストールできません。",
       // No backslash is added after a ">", which ends a path macro.
       "インストール先 C:\\E2E\\bad<name>: インストール先のフォルダ名が不正です。"},
      // The run ends at the missing disk at once, instead of waiting for it.
      {"a disk layout without its second disk", "disks", 1, "/S", ecDiskMissing, "結果: 9 ディスクが見つかりません。",
       ""},
      {"an option not understood", "sfx", 0, "/S /Q", ecBadCommandLine, "結果: 1 コマンドラインが不正です。",
       "コマンドラインのオプション「/Q」が不正です。  使用できるオプション： /S\t\tサイレントインストール "
       "/D=フォルダ\tインストール先 /LOG=ファイル\tログファイル"},
  };
  // Both products are forgotten before the loop, since an entry from an earlier installation would
  // spoil the exit codes and the check that no DisplayName was written.
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", SpecialFolder(38) + "走行試験\\SFX\\");
  ForgetProduct("RUN_DISKS", "E2E\\RUN_DISKS", SpecialFolder(38) + "走行試験\\DISKS\\");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Folder = PrepareRun(std::string("failing-") + C.Kind, C.Kind, C.Disks);
    const std::string Log = Places().Work + "failing.log";
    // The log option is added after the case's own arguments, so even the command line with the
    // unknown /Q must still leave a log to read.
    const TEnded Ended = RunToTheEnd(Folder, C.Arguments + " \"/LOG=" + Log + "\"");
    EXPECT_EQ(Ended.ExitCode, C.ExitCode);
    EXPECT_FALSE(Ended.WindowShown);
    const std::vector<std::string> Lines = LogLines(Log);
    // Stops the test before Lines.size() - 2 below: size is unsigned, so with a single line the
    // index would wrap round to a huge number.
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_EQ(Lines.back(), C.Result);
    // The missing disk's message holds the run's folder, which is known only inside the loop, so
    // that case leaves Reason empty and the text is put together here.
    EXPECT_EQ(Lines[Lines.size() - 2],
              C.Reason.empty() ? "エラー：" + Folder + "Data2.pak が見つかりません。" : C.Reason);
    // A run that failed must leave no uninstall entry, or Windows would list a product that is not
    // there.
    EXPECT_EQ(LocalMachineString(UninstallKey(std::string("RUN_") + (C.Disks ? "DISKS" : "SFX")), "DisplayName"),
              "<none>");
  }
}

TEST_F(Options, TheWizardTakesTheFolderOfDWritesTheLogAndEndsWithZero) {
  // A space, Japanese and a trailing backslash, which the quotes must carry.
  const std::string Install = "C:\\E2E\\選んだ 先\\";
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", Install);
  const std::string Folder = PrepareRun("wizard-options", "sfx", 0);
  const std::string Log = Places().Work + "wizard.log";
  // The folder's last backslash is doubled on the command line. Windows argument rules read \" as
  // a literal quote, but \\" as one backslash and the closing quote, so the program receives the
  // path ending in a single backslash, as in Install.
  driver::TProcess Process =
      driver::StartProgram(Folder + "Setup.exe", Folder, "\"/D=C:\\E2E\\選んだ 先\\\\\" \"/LOG=" + Log + "\"");
  ASSERT_NE(Process, nullptr);
  const TWindow Form = WaitForTopWindow("OxForm", RunCaption, StartTimeoutMs);
  // The destination page must already show the folder from /D=; the empty second argument goes
  // with the installer's own proposal being kept.
  EXPECT_EQ(WalkToDestination(Form, ""), Install);
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  Click(Control(Form, wcNextButton));
  // An ASSERT, because the exit code read next means something only once the process has ended.
  ASSERT_TRUE(driver::WaitForExit(Process, StepTimeoutMs));
  EXPECT_EQ(driver::ExitCodeOf(Process), unsigned(ecSuccess));
  driver::CloseProcess(Process);
  EXPECT_TRUE(FileExists(Install + "App.exe"));
  const std::vector<std::string> Lines = LogLines(Log);
  // The option line repeats Install exactly, which shows that the space and the single trailing
  // backslash came through the quoting.
  for (const std::string& Line :
       std::vector<std::string>{"オプション: /D=" + Install + " /LOG=" + Log, "ファイル: " + Install + "App.exe",
                                std::string("結果: 0 インストールが完了しました。")})
    EXPECT_TRUE(HasLine(Lines, Line)) << Line << "\nnot in\n" << Listed(Lines);
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", Install);
}

TEST_F(Options, TheOptionsReachTheTemporaryCopyOfADiskLayout) {
  const std::string Install = "C:\\E2E\\ディスク 先\\";
  ForgetProduct("RUN_DISKS", "E2E\\RUN_DISKS", Install);
  // All three data packs lie beside Setup.exe, so the run can go through without anyone being
  // asked for a disk.
  const std::string Folder = PrepareRun("relaunch", "disks", 3);
  const std::string Log = Places().Work + "再起動 ログ.txt";
  const std::string Arguments = "\"/D=C:\\E2E\\ディスク 先\\\\\" \"/LOG=" + Log + "\"";
  driver::TProcess First = driver::StartProgram(Folder + "Setup.exe", Folder, Arguments);
  ASSERT_NE(First, nullptr);
  // Waiting for the first process before looking for the wizard means that the form found below
  // belongs to the copy that goes on.
  ASSERT_TRUE(driver::WaitForExit(First, StartTimeoutMs)) << "the first process ends by itself";
  EXPECT_EQ(driver::ExitCodeOf(First), unsigned(ecHandedOver));
  driver::CloseProcess(First);

  const TWindow Form = WaitForTopWindow("OxForm", RunCaption, StartTimeoutMs);
  EXPECT_EQ(WalkToDestination(Form, ""), Install) << "/D= came through the relaunch";
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  // The test holds no handle to the copy and so cannot wait for its exit; the result line in the
  // log is waited for instead.
  Click(Control(Form, wcNextButton));
  // The copy's result is its log's last line.
  WaitUntil("the copy's result in the log", StepTimeoutMs,
            [&] { return ReadFile(Log).find("\r\n結果: ") != std::string::npos; });
  for (const char* Part : {"Part1.dat", "Part2.dat", "Part3.dat"}) EXPECT_TRUE(FileExists(Install + Part)) << Part;

  // One log: the first process's lines, then the copy's.
  const std::vector<std::string> Lines = LogLines(Log);
  const std::string Given = "オプション: /D=" + Install + " /LOG=" + Log;
  ASSERT_TRUE(HasLine(Lines, Given)) << Listed(Lines);
  // Each of the two processes logs the options it was given. Two equal lines show that the copy
  // received the same folder and log file as the first process.
  EXPECT_EQ(std::count(Lines.begin(), Lines.end(), Given), 2) << Listed(Lines);
  const auto Handed = std::find_if(Lines.begin(), Lines.end(),
                                   [](const std::string& L) { return L.rfind("一時コピーで続行します: ", 0) == 0; });
  ASSERT_NE(Handed, Lines.end()) << Listed(Lines);
  // The path of the copy follows the fixed text on the line, so cutting off that prefix leaves
  // just the path to check.
  EXPECT_TRUE(IsTemporaryCopy(Handed->substr(std::string("一時コピーで続行します: ").size()))) << *Handed;
  for (const std::string& Line :
       std::vector<std::string>{"起動したインストーラー: " + Folder + "Setup.exe", "ファイル: " + Install + "Part3.dat",
                                std::string("結果: 0 インストールが完了しました。")})
    EXPECT_TRUE(HasLine(Lines, Line)) << Line << "\nnot in\n" << Listed(Lines);
  ForgetProduct("RUN_DISKS", "E2E\\RUN_DISKS", Install);
}

TEST_F(Options, TheWizardShowsAnOptionItDoesNotKnowAndEndsWithOne) {
  const std::string Folder = PrepareRun("bad-option", "sfx", 0);
  // "/Silent" begins like /S but must be refused as a whole. Without a valid /S the error appears
  // in a box, while the exit code is the same as for a silent start.
  driver::TProcess Process = driver::StartProgram(Folder + "Setup.exe", Folder, "/Silent");
  ASSERT_NE(Process, nullptr);
  const TWindow Box = WaitForMessageBox("the box about the option");
  // rfind with position 0 tests only whether the text starts this way, so whatever follows the
  // first sentence in the box is left open.
  EXPECT_EQ(driver::MessageBoxText(Box).rfind("コマンドラインのオプション「/Silent」が不正です。", 0), 0u);
  EXPECT_EQ(TextOf(Box), "コマンドラインエラー");
  // Taken before the answer, while the box is still on the screen.
  Screenshot("bad-option", Box);
  Answer(Box, driver::IdOk);
  ASSERT_TRUE(driver::WaitForExit(Process, StepTimeoutMs));
  EXPECT_EQ(driver::ExitCodeOf(Process), unsigned(ecBadCommandLine));
  driver::CloseProcess(Process);
}

}  // namespace
