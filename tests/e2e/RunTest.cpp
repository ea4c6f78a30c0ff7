// The installation run of the real Setup.exe, worked as a user: a
// self-extracting install checked file by file, a second start that opens
// the uninstaller, three disks inserted when asked, Cancel at a disk prompt,
// a cancel during a long extraction, and damaged or cut downloads. The fixture packs are made with
// oxpack at build time (fixture/run/, run.cmake).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
constexpr int RunTimeoutMs = 120000;

TWindow StartWizard(const std::string& Folder) { return StartRunWizard(Folder, Caption); }

// Flips a stored byte of entry Name in the pack file Path. With Resealed the
// pack CRC is made to match again, so that only the entry's CRC tells.
void DamageEntry(const std::string& Path, const std::string& Name, bool Resealed) {
  std::string Bytes = ReadFile(Path);
  TOxFileTable3 Record{};
  {
    TOxPack Pack;
    ASSERT_TRUE(Pack.LoadPack(Path));
    ASSERT_TRUE(Pack.GetRecord(Pack.CheckFileName(Name), Record));
  }
  Bytes[size_t(OxHeaderSize + Record.Offset + Record.DSize / 2)] ^= 0x01;
  if (Resealed) {
    const uint16_t Crc = TCrcCheck().Crc(Bytes.data(), int(Bytes.size() - 2));
    Bytes[Bytes.size() - 2] = char(Crc & 0xFF);
    Bytes[Bytes.size() - 1] = char(Crc >> 8);
  }
  std::ofstream(fs::u8path(Path), std::ios::binary) << Bytes;
}

class Run : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(os::InitializeCom()); }
  void TearDown() override { os::UninitializeCom(); }
};

TEST_F(Run, SelfExtractingInstallThenASecondStartOpensTheUninstaller) {
  const std::string Expected = SpecialFolder(38) + "走行試験\\SFX\\";
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", Expected);
  const std::string Folder = PrepareRun("sfx", true);
  TWindow Form = StartWizard(Folder);
  const std::string Install = WalkToDestination(Form, "sfx-");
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
    EXPECT_TRUE(ReadFile(Install + F.Dest) == ReadFile(RunFixture("sfx") + "src\\" + F.Entry)) << "content differs";
    TFileTime Stored{}, Written{};
    ASSERT_TRUE(Data.GetFileTime(Data.CheckFileName(F.Entry), &Stored));
    ASSERT_TRUE(GetFileLastWriteTime(Install + F.Dest, Written));
    EXPECT_EQ(Written.LowDateTime, Stored.LowDateTime);
    EXPECT_EQ(Written.HighDateTime, Stored.HighDateTime);
  }
  Data.EndPack();
  EXPECT_TRUE(FolderExists(Install + "Docs\\Deep"));
  EXPECT_TRUE(ReadFile(Install + "Uninst.exe") == ReadFile(RunFixture("sfx") + "Uninst.exe")) << "Uninst.exe differs";
  {
    TOxPack Main;
    ASSERT_TRUE(Main.LoadPack(RunFixture("sfx") + "Setup.pak"));
    TFileTime Stored{}, Written{};
    ASSERT_TRUE(Main.GetFileTime(Main.CheckFileName("Uninst.exe"), &Stored));
    ASSERT_TRUE(GetFileLastWriteTime(Install + "Uninst.exe", Written));
    EXPECT_EQ(Written.LowDateTime, Stored.LowDateTime) << "Uninst.exe has its entry's time";
    EXPECT_EQ(Written.HighDateTime, Stored.HighDateTime);
  }
  // Nothing but what the script names: no temporary file of the run stays.
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(fs::u8path(Install)))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"App.exe", "Data", "Docs", "Uninst.exe"}));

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
  for (const auto& I : Integers) EXPECT_EQ(LocalMachineInteger(Entry, I.Name), I.Value) << I.Name;
  EXPECT_EQ(LocalMachineString("SOFTWARE\\E2E\\RUN_SFX", "InstallDir"), Install);
  EXPECT_EQ(CurrentUserString("Software\\E2E\\RunSfx", "Folder"), Install + "Data\\");
  EXPECT_EQ(CurrentUserString("Software\\E2E\\RunSfx", "Memo"), "試験用の値");

  // Started again, the installer hands over to the installed uninstaller.
  driver::CloseProcess(StartInstaller(Folder));
  TWindow Uninstaller = WaitForTopWindow("OxForm", FixtureCaption, StartTimeoutMs);
  std::string Image;
  for (const driver::TProcessInfo& P : driver::RunningProcesses())
    if (P.Id == driver::ProcessIdOf(Uninstaller)) Image = P.ImagePath;
  EXPECT_EQ(fs::u8path(Image), fs::u8path(Install + "Uninst.exe"));
  EXPECT_TRUE(driver::TopWindows("OxForm").size() == 1u) << "no wizard beside the uninstaller";
  Screenshot("sfx-second-start", Uninstaller);
  driver::PostClose(Uninstaller);
  WaitUntil("the uninstaller to close", StepTimeoutMs, [&] { return !driver::IsVisible(Uninstaller); });
}

TEST_F(Run, ThreeDisksAreInsertedWhenAsked) {
  const std::string Expected = SpecialFolder(38) + "走行試験\\DISKS\\";
  ForgetProduct("RUN_DISKS", "E2E\\RUN_DISKS", Expected);
  const std::string Folder = PrepareRun("disks", false);
  CopyFile(RunFixture("disks") + "Data1.pak", Folder + "Data1.pak");
  TWindow Form = StartWizard(Folder);
  const std::string Install = WalkToDestination(Form, "");
  StartInstalling(Form);
  for (int Disk : {2, 3}) {
    TWindow Prompt = WaitForMessageBox("the prompt for disk " + std::to_string(Disk));
    EXPECT_EQ(driver::MessageBoxText(Prompt), "ディスク" + std::to_string(Disk) + " をドライブに入れて下さい。");
    EXPECT_EQ(TextOf(Prompt), Caption);
    if (Disk == 2) Screenshot("disks-prompt", Form);
    const std::string Name = "Data" + std::to_string(Disk) + ".pak";
    CopyFile(RunFixture("disks") + Name, Folder + Name);
    Answer(Prompt, driver::IdOk);
  }
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  for (const char* Part : {"Part1.dat", "Part2.dat", "Part3.dat"})
    EXPECT_TRUE(ReadFile(Install + Part) == ReadFile(RunFixture("disks") + "src\\" + Part)) << Part << " differs";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_DISKS"), "UninstallString"), Install + "Uninst.exe");
  FinishWizard(Form);
}

TEST_F(Run, CancelAtADiskPromptRollsBack) {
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
  EXPECT_FALSE(FolderExists(Install)) << "Part1.dat and the folder it went into are gone";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_DISKS"), "UninstallString"), "<none>");
  FinishWizard(Form);
}

// A cancel during a large file stops inside it, not after it, and the run
// then removes every file and folder it made.
TEST_F(Run, CancelDuringALargeFileStopsThereAndLeavesNoneOfTheScriptsFilesOrFolders) {
  const std::string Expected = SpecialFolder(38) + "走行試験\\LONG\\";
  ForgetProduct("RUN_LONG", "E2E\\RUN_LONG", Expected);
  const std::string Folder = PrepareRun("long", true);
  TWindow Form = StartWizard(Folder);
  const std::string Install = WalkToDestination(Form, "");
  ASSERT_EQ(Install, Expected);
  StartInstalling(Form);
  const TWindow Label = Control(Form, wcInstallFileLabel);
  const std::string Huge = Install + "Big\\Inner\\Huge.dat";
  WaitUntil("the large file", RunTimeoutMs, [&] { return TextOf(Label) == Huge; });
  TWindow Question = ClickForMessageBox(Control(Form, wcCancelButton));
  EXPECT_EQ(driver::MessageBoxText(Question), "インストールを中断してよろしいですか？");
  Screenshot("long-cancel", Form);
  Answer(Question, driver::IdOk);
  // The run stops inside the file it writes (reported, not asserted: tests take no times).
  const auto Confirmed = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), StoppedText);
  std::printf("stopped %.2f s after the cancel was confirmed\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - Confirmed).count());
  Screenshot("long-stopped", Form);
  EXPECT_FALSE(FolderExists(Install + "Big")) << "every file and the script's folders are gone";
  EXPECT_FALSE(FolderExists(Install)) << "the install folder is the script's first folder record";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_LONG"), "UninstallString"), "<none>");
  FinishWizard(Form);
}

// A damaged file ends the run with a page that names it and says the run was
// undone: the files of the earlier records go, and the one the user had at
// a destination comes back.
TEST_F(Run, ADamagedFileEndsTheRunAndPutsBackWhatWasThere) {
  const std::string Install = SpecialFolder(38) + "走行試験\\SFX\\";
  ForgetProduct("RUN_SFX", "E2E\\RUN_SFX", Install);
  const bool ParentExisted = FolderExists(ExtractFileDir(ExtractFileDir(Install)));
  fs::create_directories(fs::u8path(Install));
  std::ofstream(fs::u8path(Install + "App.exe"), std::ios::binary) << "the user's own App.exe";
  const std::string Folder = Places().Work + "damaged\\";
  fs::remove_all(fs::u8path(Folder));
  fs::create_directories(fs::u8path(Folder));
  CopyFile(RunFixture("sfx") + "Setup.pak", Folder + "Setup.pak");
  CopyFile(RunFixture("sfx") + "Data.pak", Folder + "Data.pak");
  DamageEntry(Folder + "Data.pak", "Level.dat", true);
  std::ofstream(fs::u8path(Folder + "Setup.exe"), std::ios::binary)
      << ReadFile(Places().Setup) << ReadFile(Folder + "Data.pak");
  TWindow Form = StartWizard(Folder);
  ASSERT_EQ(WalkToDestination(Form, ""), Install);
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), "エラー：ファイル「" + Install +
                                                   "Data\\Level.dat」のデータが壊れています。\n"
                                                   "書き込んだファイルを削除して、元の状態に戻しました。\n\n\n"
                                                   "「完了」をクリックして、インストーラーを終了して下さい。");
  Screenshot("damaged-file", Form);
  EXPECT_EQ(ReadFile(Install + "App.exe"), "the user's own App.exe");
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(fs::u8path(Install)))
    Names.push_back(Entry.path().filename().string());
  EXPECT_EQ(Names, std::vector<std::string>{"App.exe"}) << "the folders and files of the run are gone";
  EXPECT_EQ(LocalMachineString(UninstallKey("RUN_SFX"), "UninstallString"), "<none>");
  FinishWizard(Form);
  fs::remove_all(fs::u8path(Install));
  if (!ParentExisted) fs::remove(fs::u8path(ExtractFileDir(ExtractFileDir(Install))));
}

// A damaged or cut download is told before anything is written, naming what
// is damaged and what to do; a later disk is checked once it is inserted.
TEST_F(Run, DamagedOrCutDownloadsAreToldBeforeTheirFilesAreWritten) {
  const struct {
    const char* Kind;
    const char* Damage;
    std::string Expected;
  } Cases[] = {
      {"sfx", "cut",
       "エラー：自己解凍ファイルが開けません。\nインストーラー「Setup.exe」をもう一度ダウンロードして下さい。"},
      {"sfx", "Setup.pak", "エラー：「Setup.pak」が壊れています。\nもう一度ダウンロードして下さい。"},
      {"disks", "Data2.pak",
       "エラー：ディスク2 の「Data2.pak」が壊れています。\nディスク2 を交換して下さい。\n"
       "書き込んだファイルを削除して、元の状態に戻しました。"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Kind) + " " + C.Damage);
    const bool SelfExtract = std::string(C.Kind) == "sfx";
    const std::string Install = SpecialFolder(38) + "走行試験\\" + (SelfExtract ? "SFX\\" : "DISKS\\");
    ForgetProduct(SelfExtract ? "RUN_SFX" : "RUN_DISKS", SelfExtract ? "E2E\\RUN_SFX" : "E2E\\RUN_DISKS", Install);
    const std::string Folder = PrepareRun(C.Kind, false);
    if (SelfExtract) {
      const std::string Data = ReadFile(RunFixture("sfx") + "Data.pak");
      std::ofstream(fs::u8path(Folder + "Setup.exe"), std::ios::app | std::ios::binary)
          << (std::string(C.Damage) == "cut" ? Data.substr(0, Data.size() / 2) : Data);
      if (std::string(C.Damage) == "Setup.pak") DamageEntry(Folder + "Setup.pak", "Uninst.exe", false);
    } else {
      CopyFile(RunFixture("disks") + "Data1.pak", Folder + "Data1.pak");
    }
    TWindow Form = StartWizard(Folder);
    WalkToDestination(Form, "");
    StartInstalling(Form);
    if (!SelfExtract) {
      TWindow Prompt = WaitForMessageBox("the prompt for disk 2");
      CopyFile(RunFixture("disks") + "Data2.pak", Folder + "Data2.pak");
      DamageEntry(Folder + "Data2.pak", "Part2.dat", false);
      Answer(Prompt, driver::IdOk);
    }
    EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs),
              C.Expected + "\n\n\n「完了」をクリックして、インストーラーを終了して下さい。");
    Screenshot(std::string("damaged-") + C.Kind + "-" + C.Damage, Form);
    EXPECT_FALSE(FolderExists(Install)) << "nothing of the product is left";
    FinishWizard(Form);
  }
}

}  // namespace
