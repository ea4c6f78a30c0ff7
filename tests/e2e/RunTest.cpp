// The installation run of the real Setup.exe, worked as a user: a
// self-extracting install checked file by file, a second start that opens
// the uninstaller, three disks inserted when asked, Cancel at a disk prompt
// and a cancel during a long extraction. The fixture packs are made with
// oxpack at build time (fixture/run/, run.cmake).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FileTime.h"
#include "FixtureWindow.h"
#include "Installu.h"
#include "Oxpack.h"
#include "RunSteps.h"
#include "SysUtils.h"
#include "os/Install.h"
#include "os/Process.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

const char* const Caption = "走行試験 インストーラー";
constexpr int CsidlPrograms = 2;
constexpr int CsidlDesktop = 16;
// Bounds a whole extraction, so it is passed where the installer copies files; single clicks and
// prompts use StepTimeoutMs.
constexpr int RunTimeoutMs = 120000;

TWindow StartWizard(const std::string& Folder) { return StartRunWizard(Folder, Caption); }

// Shell links are COM objects, so COM is initialised around each test for the shortcut checks.
class Run : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(os::InitializeCom()); }
  void TearDown() override { os::UninitializeCom(); }
};

TEST_F(Run, SelfExtractingInstallThenASecondStartOpensTheUninstaller) {
  // The number is the folder id that UninstallTest.cpp calls CsidlProgramFiles.
  const std::string Expected = SpecialFolder(38) + "走行試験\\SFX\\";
  // Must come before the start: with the product still registered, Setup.exe would open the
  // uninstaller instead of the wizard, as the end of this scenario shows.
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", Expected);
  const std::string Folder = PrepareRun("sfx", true);
  TWindow Form = StartWizard(Folder);
  const std::string Install = WalkToDestination(Form, "sfx-");
  // Fatal on a mismatch, since every later check builds its paths and registry values from
  // Install.
  ASSERT_EQ(Install, Expected);
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  Screenshot("sfx-finish", Form);
  FinishWizard(Form);

  // Every file with its content and its entry's time.
  TOxPack Data;
  ASSERT_TRUE(Data.LoadPack(RunFixture("sfx") + "Data.pak"));
  const struct {
    const char* Entry;
    const char* Dest;
  } Files[] = {{"App.exe", "App.exe"},
               {"Readme.txt", "Docs\\Readme.txt"},
               {"Note.txt", "Docs\\Deep\\Note.txt"},
               {"Level.dat", "Data\\Level.dat"}};
  for (const auto& F : Files) {
    SCOPED_TRACE(F.Dest);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the binary
    // content of both files.
    EXPECT_TRUE(ReadFile(Install + F.Dest) == ReadFile(RunFixture("sfx") + "src\\" + F.Entry)) << "content differs";
    TFileTime Stored{}, Written{};
    // The pack's entry is looked up by its name in the pack, while the written file is found by
    // its destination: "Note.txt" is stored flat but lands in "Docs\Deep". Both halves of the time
    // must match exactly.
    ASSERT_TRUE(Data.GetFileTime(Data.CheckFileName(F.Entry), &Stored));
    ASSERT_TRUE(GetFileLastWriteTime(Install + F.Dest, Written));
    EXPECT_EQ(Written.LowDateTime, Stored.LowDateTime);
    EXPECT_EQ(Written.HighDateTime, Stored.HighDateTime);
  }
  Data.EndPack();
  EXPECT_TRUE(FolderExists(Install + "Docs\\Deep"));
  // The uninstaller is compared with the fixture's own copy, as it is not among the entries
  // checked above.
  EXPECT_TRUE(ReadFile(Install + "Uninst.exe") == ReadFile(RunFixture("sfx") + "Uninst.exe")) << "Uninst.exe differs";

  // Both shortcuts, pointing at their targets from the target's folder.
  const struct {
    std::string Link;
    std::string Target;
  } Links[] = {{SpecialFolder(CsidlPrograms) + "走行試験\\走行試験.lnk", Install + "App.exe"},
               {SpecialFolder(CsidlDesktop) + "走行試験の説明.lnk", Install + "Docs\\Readme.txt"}};
  for (const auto& L : Links) {
    std::string Target, Working;
    ASSERT_TRUE(os::ReadShellLink(L.Link, Target, Working)) << L.Link;
    EXPECT_EQ(Target, L.Target);
    // For "Docs\Readme.txt" the working folder is the install folder's "Docs", not the install
    // folder itself.
    EXPECT_EQ(Working, ExtractFileDir(L.Target));
  }

  // The uninstall entry, the application key and the custom values.
  const std::string Entry = UninstallKey("RUN_SFX");
  const struct {
    const char* Name;
    std::string Value;
  } Values[] = {{"DisplayName", "走行試験"},
                {"UninstallString", Install + "Uninst.exe"},
                {"DisplayIcon", Install + "App.exe,0"},
                {"InstallLocation", Install},
                {"Publisher", "試験工房"},
                {"DisplayVersion", "2.5"}};
  for (const auto& V : Values) EXPECT_EQ(LocalMachineString(Entry, V.Name), V.Value) << V.Name;
  const struct {
    const char* Name;
    const char* Value;
  } Integers[] = {{"VersionMajor", "0x2"}, {"VersionMinor", "0x5"}, {"NoModify", "0x1"}, {"NoRepair", "0x1"}};
  // The numbers follow from the display version: "2.5" gives major 0x2 and minor 0x5, in the
  // hexadecimal form that "reg query" prints.
  for (const auto& I : Integers) EXPECT_EQ(LocalMachineInteger(Entry, I.Name), I.Value) << I.Name;
  EXPECT_EQ(LocalMachineString("SOFTWARE\\E2E\\RUN_SFX", "InstallDir"), Install);
  EXPECT_EQ(CurrentUserString("Software\\E2E\\RunSfx", "Folder"), Install + "Data\\");
  EXPECT_EQ(CurrentUserString("Software\\E2E\\RunSfx", "Memo"), "試験用の値");

  // Started again, the installer hands over to the installed uninstaller.
  driver::CloseProcess(StartInstaller(Folder));
  // The installed Uninst.exe is the fixture's program, so its window is known by FixtureCaption
  // and not by the wizard's caption.
  TWindow Uninstaller = WaitForTopWindow("OxForm", FixtureCaption, StartTimeoutMs);
  std::string Image;
  // Goes from the window to its process and on to the image path, which proves that the installed
  // copy runs. If no process matches, Image stays empty and the comparison fails.
  for (const driver::TProcessInfo& P : driver::RunningProcesses())
    if (P.Id == driver::ProcessIdOf(Uninstaller)) Image = P.ImagePath;
  EXPECT_EQ(fs::u8path(Image), fs::u8path(Install + "Uninst.exe"));
  // Wizard and uninstaller share the window class, so a count of one means that only the
  // uninstaller is open.
  EXPECT_TRUE(driver::TopWindows("OxForm").size() == 1u) << "no wizard beside the uninstaller";
  Screenshot("sfx-second-start", Uninstaller);
  driver::PostClose(Uninstaller);
  // The close message is only posted, so the window may still be there when PostClose returns.
  WaitUntil("the uninstaller to close", StepTimeoutMs, [&] { return !driver::IsVisible(Uninstaller); });
}

TEST_F(Run, ThreeDisksAreInsertedWhenAsked) {
  const std::string Expected = SpecialFolder(38) + "走行試験\\DISKS\\";
  ForgetProduct("RUN_DISKS", "E2E\\RUN_DISKS", Expected);
  const std::string Folder = PrepareRun("disks", false);
  // Only the first disk's pack lies beside Setup.exe at the start; the packs of disks 2 and 3 are
  // held back so that the installer has to ask for them.
  CopyFile(RunFixture("disks") + "Data1.pak", Folder + "Data1.pak");
  TWindow Form = StartWizard(Folder);
  const std::string Install = WalkToDestination(Form, "");
  StartInstalling(Form);
  // The prompts must come in this order, one for each missing pack; a prompt that never shows ends
  // the test through the wait's timeout.
  for (int Disk : {2, 3}) {
    TWindow Prompt = WaitForMessageBox("the prompt for disk " + std::to_string(Disk));
    EXPECT_EQ(driver::MessageBoxText(Prompt), "ディスク" + std::to_string(Disk) + " をドライブに入れて下さい。");
    EXPECT_EQ(TextOf(Prompt), Caption);
    if (Disk == 2) Screenshot("disks-prompt", Form);
    const std::string Name = "Data" + std::to_string(Disk) + ".pak";
    // The pack has to be in place before OK is pressed, because the installer looks for it once
    // the prompt is answered.
    CopyFile(RunFixture("disks") + Name, Folder + Name);
    Answer(Prompt, driver::IdOk);
  }
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  for (const char* Part : {"Part1.dat", "Part2.dat", "Part3.dat"})
    EXPECT_TRUE(ReadFile(Install + Part) == ReadFile(RunFixture("disks") + "src\\" + Part)) << Part << " differs";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_DISKS"), "UninstallString"), Install + "Uninst.exe");
  FinishWizard(Form);
}

// Shares product and folder with the three-disk scenario, so ForgetProduct also keeps that
// scenario's Part1.dat from passing for this run's.
TEST_F(Run, CancelAtADiskPromptKeepsWhatWasWritten) {
  const std::string Expected = SpecialFolder(38) + "走行試験\\DISKS\\";
  ForgetProduct("RUN_DISKS", "E2E\\RUN_DISKS", Expected);
  const std::string Folder = PrepareRun("disks", false);
  CopyFile(RunFixture("disks") + "Data1.pak", Folder + "Data1.pak");
  TWindow Form = StartWizard(Folder);
  const std::string Install = WalkToDestination(Form, "");
  StartInstalling(Form);
  TWindow Prompt = WaitForMessageBox("the prompt for disk 2");
  EXPECT_EQ(driver::MessageBoxText(Prompt), "ディスク2 をドライブに入れて下さい。");
  Answer(Prompt, driver::IdCancel);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), StoppedText);
  // Part1.dat was complete before the prompt for disk 2, and a cancel at that prompt leaves it in
  // place, unlike the cancel during an extraction in the next scenario.
  EXPECT_TRUE(ReadFile(Install + "Part1.dat") == ReadFile(RunFixture("disks") + "src\\Part1.dat"))
      << "Part1.dat differs";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_DISKS"), "UninstallString"), "<none>");
  FinishWizard(Form);
}

TEST_F(Run, CancelDuringALongExtractionLeavesNoneOfTheScriptsFilesOrFolders) {
  const std::string Expected = SpecialFolder(38) + "走行試験\\LONG\\";
  ForgetProduct("RUN_LONG", "E2E\\RUN_LONG", Expected);
  const std::string Folder = PrepareRun("long", true);
  TWindow Form = StartWizard(Folder);
  const std::string Install = WalkToDestination(Form, "");
  // The checks at the end look for things that are absent, and a wrong Install would let them pass
  // without proving anything.
  ASSERT_EQ(Install, Expected);
  StartInstalling(Form);
  const TWindow Label = Control(Form, wcInstallFileLabel);
  const std::string Writing = Install + "Big\\Inner\\Big";
  // rfind from position 0 tests for a prefix, so a label ending in "Big\Inner\Big01.dat" matches
  // whichever big file is being written. Cancelling only after that makes sure the extraction is
  // under way and there is something to remove.
  WaitUntil("the first big file", RunTimeoutMs, [&] { return TextOf(Label).rfind(Writing, 0) == 0; });
  // The extraction has to be still running at this click, which is why the fixture needs many big
  // files.
  TWindow Question = ClickForMessageBox(Control(Form, wcCancelButton));
  EXPECT_EQ(driver::MessageBoxText(Question), "インストールを中断してよろしいですか？");
  Screenshot("long-cancel", Form);
  Answer(Question, driver::IdOk);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), StoppedText);
  Screenshot("long-stopped", Form);
  // Covers Big01.dat to Big16.dat, both those written before the cancel and those never reached;
  // "%02d" supplies the leading zero.
  for (int I = 1; I <= 16; ++I) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "Big\\Inner\\Big%02d.dat", I);
    EXPECT_FALSE(FileExists(Install + Name)) << Name;
  }
  EXPECT_FALSE(FolderExists(Install + "Big")) << "the script's folders go once empty";
  // Holds only because ForgetProduct removed the folder beforehand, so that this run created it
  // and nothing else lies in it.
  EXPECT_FALSE(FolderExists(Install)) << "the install folder is the script's first folder record";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_LONG"), "UninstallString"), "<none>");
  FinishWizard(Form);
}

}  // namespace
