// The installation run on the simulated Windows: both pack layouts, the disk
// prompts, the failure texts, shortcuts, registry entries, the program
// started at the end and the rollback after a cancel.

#include <gtest/gtest.h>

#include "Application.h"
#include "FileTime.h"
#include "Installu.h"
#include "Oxpack.h"
#include "Registry.h"
#include "RunFixture.h"
#include "os/Install.h"
#include "os/System.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimInstall.h"
#include "sim/SimProcess.h"
#include "sim/SimSystem.h"

namespace {

const std::string SuccessText = "インストールが完了しました。" + FinishLines;
const std::string StoppedText = "インストールを中断しました。" + FinishLines;
const std::string DemoEntry = UninstallKey("DEMO");

// "<INSTALLDIR>" has 12 characters, so "<INSTALLDIR>Sub\Sub.dat" becomes "C:\Demo\Sub\Sub.dat".
// Works just for destinations that start with this macro.
std::string Installed(const TProductFile& File) { return "C:\\Demo\\" + File.Dest.substr(12); }

// Holds no value when the entry is absent, which tests use to show that nothing was registered.
std::optional<std::string> LocalMachine(const std::string& Key, const std::string& Name) {
  return sim::RegistryString(os::rrLocalMachine, Key, Name);
}

// Follows one successful run through all its results: files, folders, file times, progress,
// shortcut and the state left in InstData. The records added by hand show that a line the run
// cannot use is passed over and does not stop it.
TEST_F(RunTest, SelfExtractingInstallWritesEveryFileTheUninstallerAndTheEntries) {
  const auto Files = SampleFiles();
  UseFiles(Files);
  Records.push_back("");
  Records.push_back("D:");                                    // too short: no folder
  Records.push_back("not a record");                          // does not parse: skipped
  Records.push_back("X:Extra.txt=<INSTALLDIR>Extra.txt:05");  // file-record form: a file
  // Extra.txt has no destination here because a pack stores just names and contents; where the
  // file goes is decided by its record.
  PutSelfExtractPack({Files[0], Files[1], Files[2], Files[3], {"Extra.txt", "", "extra"}});
  Run();

  EXPECT_EQ(Page(), SuccessText);
  EXPECT_EQ(Form().Page(), psMessage);
  EXPECT_FALSE(Form().RunAfterInstall());
  for (const TProductFile& File : Files) EXPECT_EQ(Read(Installed(File)), File.Content) << File.Dest;
  EXPECT_EQ(Read("C:\\Demo\\Extra.txt"), "extra");
  EXPECT_EQ(Read("C:\\Demo\\Uninst.exe"), "uninstaller program");
  EXPECT_TRUE(FolderExists("C:\\Demo\\Sub\\Deep"));

  // Each file carries its entry's time.
  TOxPack Pack;
  // Opens the installer's own file again as a pack, to compare the time stored there with the time
  // of the file on disk. A time set before the last write would have been replaced by that write.
  ASSERT_TRUE(Pack.LoadPack("C:\\Setup\\Setup.exe"));
  TFileTime EntryTime{}, FileTime{};
  ASSERT_TRUE(Pack.GetFileTime(Pack.CheckFileName("Sub.dat"), &EntryTime));
  ASSERT_TRUE(GetFileLastWriteTime("C:\\Demo\\Sub\\Sub.dat", FileTime));
  EXPECT_EQ(FileTime.LowDateTime, EntryTime.LowDateTime);
  EXPECT_EQ(FileTime.HighDateTime, EntryTime.HighDateTime);

  // Extra.txt was added after UseFiles, so its 5 bytes are missing from the total of 3,042. The
  // bar still ends at exactly 100.
  EXPECT_EQ(Form().AllProgressBar->Position(), 100);
  EXPECT_FALSE(InstData->DataPack->Opened());
  EXPECT_EQ(InstData->SfxStream, nullptr);
  // TearDown deletes the form before InstData, so the packs outlive it and must not keep a
  // progress handler from the run.
  EXPECT_FALSE(InstData->DataPack->OnProgress);
  EXPECT_FALSE(InstData->MainPack->OnProgress);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(sim::ShellLinks().size(), 1u);
  EXPECT_EQ(sim::ShellLinks()[0].LinkPath, "C:\\Demo\\Links\\Demo.lnk");
  EXPECT_EQ(sim::ShellLinks()[0].Target, "C:\\Demo\\Demo.exe");
  // The working folder is the target's folder without its last backslash.
  EXPECT_EQ(sim::ShellLinks()[0].WorkingFolder, "C:\\Demo");
  std::string Target, Folder;
  // Reads the link back from the disk as well, since the recorded call alone would not show that a
  // file was saved.
  ASSERT_TRUE(os::ReadShellLink("C:\\Demo\\Links\\Demo.lnk", Target, Folder));
  EXPECT_EQ(Target, "C:\\Demo\\Demo.exe");
  EXPECT_EQ(Folder, "C:\\Demo");
}

// The 3,061 bytes are a little less than 3 KiB (3,072). EstimatedSize must therefore be rounded,
// as cutting off the fraction would give 2.
TEST_F(RunTest, RegistersTheProductForRemoval) {
  const auto Files = SampleFiles();  // 3,042 bytes, and 19 for the uninstaller: 3 KiB in all
  UseFiles(Files);
  Header[6] = "1";
  Header[7] = "0";
  PutSelfExtractPack(Files);
  // A month and a day of one digit show that InstallDate is padded with zeros. The date has to be
  // set before the run reads it.
  sim::SetLocalDate({2024, 3, 9});
  Run();
  ASSERT_EQ(Page(), SuccessText);
  const struct {
    const char* Name;
    const char* Value;
  } Strings[] = {
      {"DisplayName", "Demo"},
      {"UninstallString", "C:\\Demo\\Uninst.exe"},
      {"DisplayIcon", "C:\\Demo\\Demo.exe,0"},
      {"InstallLocation", "C:\\Demo\\"},
      {"Publisher", "Zovetria"},
      {"DisplayVersion", "1.0"},
      {"InstallDate", "20240309"},
  };
  for (const auto& S : Strings) EXPECT_EQ(LocalMachine(DemoEntry, S.Name), S.Value) << S.Name;
  const struct {
    const char* Name;
    int32_t Value;
  } Integers[] = {{"VersionMajor", 1}, {"VersionMinor", 0}, {"NoModify", 1}, {"NoRepair", 1}, {"EstimatedSize", 3}};
  for (const auto& I : Integers)
    EXPECT_EQ(sim::RegistryInteger(os::rrLocalMachine, DemoEntry, I.Name), I.Value) << I.Name;
  EXPECT_EQ(LocalMachine("SOFTWARE\\Zovetria\\Demo", "InstallDir"), "C:\\Demo\\");
  EXPECT_EQ(sim::OpenRegistryKeys(), 0);
}

// A main pack without Uninst.exe is not a failure. The entry is written without UninstallString,
// so the system is not pointed at a program that does not exist.
TEST_F(RunTest, NoUninstallerInTheMainPackRegistersNoneToStart) {
  UseFiles({});
  MainEntries.clear();
  PutSelfExtractPack({});
  Run();
  ASSERT_EQ(Page(), SuccessText);
  EXPECT_FALSE(Exists("C:\\Demo\\Uninst.exe"));
  EXPECT_FALSE(LocalMachine(DemoEntry, "UninstallString"));
  EXPECT_EQ(LocalMachine(DemoEntry, "DisplayName"), "Demo") << "the product is listed all the same";
}

// The icon is registered when the target of slot 0 ends in ".exe" in any letter case; a batch file
// or an empty target gives none. InstallDir needs a RegistryKey to be written under, so the last
// case leaves both out.
TEST_F(RunTest, DisplayIconOnlyForAProgramInSlotZeroAndInstallDirOnlyWithAKey) {
  const struct {
    const char* Target;
    const char* RegistryKey;
    std::optional<std::string> Icon;
  } Cases[] = {
      {"<INSTALLDIR>Game.Exe", "Zovetria\\Demo", "C:\\Demo\\Game.Exe,0"},
      {"<INSTALLDIR>Game.bat", "Zovetria\\Demo", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& C : Cases) {
    // The framework has already called SetUp once and will call TearDown at the end. Repeating the
    // pair is possible because TearDown leaves the pointers null and SetUp builds a new machine
    // and a new Header; changes to Header therefore come after it.
    SetUp();
    UseFiles({});
    Header[10] = C.Target;
    Header[4] = C.RegistryKey;
    PutSelfExtractPack({});
    Run();
    ASSERT_EQ(Page(), SuccessText) << C.Target;
    EXPECT_EQ(LocalMachine(DemoEntry, "DisplayIcon"), C.Icon) << C.Target;
    EXPECT_EQ(LocalMachine("SOFTWARE\\Zovetria\\Demo", "InstallDir").has_value(), *C.RegistryKey != 0);
    TearDown();
  }
}

// Root 0 means the product's own key, "SOFTWARE\" and RegistryKey, with RegSubKey below it if
// there is one. Roots 1, 2 and 3 take RegSubKey as the whole path, and the unknown 7 is treated
// like 1. If the part that the path depends on is empty, nothing is written.
TEST_F(RunTest, CustomValuesGoWhereRegRootSaysInTheirMode) {
  const struct {
    const char* RegRoot;
    const char* RegistryKey;
    const char* RegSubKey;
    os::TRegistryRoot Root;
    const char* Key;  // "" when nothing is written
  } Cases[] = {
      {"0", "Zovetria\\Demo", "", os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo"},
      {"0", "Zovetria\\Demo", "Options", os::rrLocalMachine, "SOFTWARE\\Zovetria\\Demo\\Options"},
      {"0", "", "Options", os::rrLocalMachine, ""},
      {"1", "", "Software\\Other", os::rrLocalMachine, "Software\\Other"},
      {"2", "", "Software\\Other", os::rrCurrentUser, "Software\\Other"},
      {"3", "", ".demo", os::rrClassesRoot, ".demo"},
      {"7", "", "Software\\Other", os::rrLocalMachine, "Software\\Other"},
      {"2", "", "", os::rrCurrentUser, ""},
  };
  for (const auto& C : Cases) {
    SetUp();
    UseFiles({});
    Header[4] = C.RegistryKey;
    Header[25] = C.RegRoot;
    Header[26] = C.RegSubKey;
    // Slots: mode 0, mode 1, an unknown mode, and a slot without a name.
    const char* Slots[4][3] = {{"Plain", "0", "<INSTALLDIR>x"},
                               {"Expanded", "1", "<INSTALLDIR>x"},
                               {"Ignored", "5", "data"},
                               {"", "0", "nameless"}};
    for (int K = 0; K < 4; ++K)
      for (int F = 0; F < 3; ++F) Header[size_t(27 + 3 * K + F)] = Slots[K][F];
    PutSelfExtractPack({});
    Run();
    ASSERT_EQ(Page(), SuccessText) << C.RegRoot << " " << C.RegSubKey;
    const std::string Key = C.Key;
    const std::string Where = std::string(C.RegRoot) + " " + C.RegistryKey + " " + C.RegSubKey;
    if (Key.empty()) {
      // These are the places where a value would end up if an empty part were simply left out of
      // the path.
      EXPECT_FALSE(sim::RegistryString(C.Root, "SOFTWARE\\Zovetria\\Demo\\Options", "Plain")) << Where;
      EXPECT_FALSE(sim::RegistryString(os::rrLocalMachine, "Options", "Plain")) << Where;
      EXPECT_FALSE(sim::RegistryString(C.Root, "", "Plain")) << Where;
    } else {
      // Mode 0 stores the text as written, macro included, while mode 1 expands the macro first.
      EXPECT_EQ(sim::RegistryString(C.Root, Key, "Plain"), "<INSTALLDIR>x") << Where;
      EXPECT_EQ(sim::RegistryString(C.Root, Key, "Expanded"), "C:\\Demo\\x") << Where;
      EXPECT_FALSE(sim::RegistryString(C.Root, Key, "Ignored")) << Where;
      EXPECT_FALSE(sim::RegistryString(C.Root, Key, "")) << Where;
    }
    TearDown();
  }
}

// The test for ".lnk" respects letter case and looks at the whole path, not just its end. So
// "Demo.LNK" gets a second ending, and "a.lnk.b" is left as it is.
TEST_F(RunTest, ShortcutLinksGetLnkUnlessTheyHoldIt) {
  const struct {
    const char* Link;
    const char* Saved;
  } Cases[] = {
      {"<INSTALLDIR>Menu\\Demo", "C:\\Demo\\Menu\\Demo.lnk"},
      {"<INSTALLDIR>Menu\\Demo.LNK", "C:\\Demo\\Menu\\Demo.LNK.lnk"},
      {"<INSTALLDIR>Menu\\Demo.lnk", "C:\\Demo\\Menu\\Demo.lnk"},
      {"<INSTALLDIR>Menu\\a.lnk.b", "C:\\Demo\\Menu\\a.lnk.b"},
  };
  UseFiles({});
  for (int K = 0; K < 4; ++K) {
    Header[size_t(9 + 2 * K)] = Cases[K].Link;
    Header[size_t(10 + 2 * K)] = "<INSTALLDIR>Demo.exe";
  }
  PutSelfExtractPack({});
  Run();
  ASSERT_EQ(Page(), SuccessText);
  // The four slots left empty make no link, and the others are saved in slot order.
  ASSERT_EQ(sim::ShellLinks().size(), 4u);
  for (int K = 0; K < 4; ++K) {
    EXPECT_EQ(sim::ShellLinks()[size_t(K)].LinkPath, Cases[K].Saved) << Cases[K].Link;
    EXPECT_TRUE(Exists(Cases[K].Saved)) << Cases[K].Saved;
  }
}

// Disk 1 is in place and is opened without a question. When a file is not in the open pack, the
// run asks for the disk with the next number; the handler plays the user and supplies the pack
// while the box is up.
TEST_F(RunTest, MultiFileInstallAsksForEachDiskInTurn) {
  const auto Files = SampleFiles();
  UseFiles(Files);
  Header[2] = "0";
  WriteSimFile(DiskPath(1), DataPack({Files[0], Files[1]}));
  const std::string Disk2 = DataPack({Files[2]});
  const std::string Disk3 = DataPack({Files[3]});
  sim::OnMessageBox([&](const sim::TMessageBoxCall& Box) {
    if (Box.Text == "ディスク2 をドライブに入れて下さい。") WriteSimFile(DiskPath(2), Disk2);
    if (Box.Text == "ディスク3 をドライブに入れて下さい。") WriteSimFile(DiskPath(3), Disk3);
  });
  Run();
  EXPECT_EQ(Page(), SuccessText);
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"ディスク2 をドライブに入れて下さい。", "ディスク3 をドライブに入れて下さい。"}));
  EXPECT_EQ(sim::MessageBoxes()[0].Caption, "Demo インストーラー");
  // The lowest four bits of the flags choose the buttons, so the check does not depend on the
  // icon.
  EXPECT_EQ(sim::MessageBoxes()[0].Flags & 0x0F, unsigned(mbOkCancel));
  for (const TProductFile& File : Files) EXPECT_EQ(Read(Installed(File)), File.Content) << File.Dest;
}

// Shows what ends a run for good. A pack that is there but cannot be opened is an error at once,
// unlike a missing one, which is asked for again. In the last case Sub.dat is neither on disk 1
// nor on disk 2, and the run stops there without asking for disk 3.
TEST_F(RunTest, FailuresEndOnAPageThatSaysWhy) {
  const auto Files = SampleFiles();
  const struct {
    const char* What;
    bool SelfExtract;
    std::string Data1;     // "" : missing
    std::string Supplied;  // written as Data1.pak at the first prompt
    std::string Expected;
  } Cases[] = {
      {"no pack appended", true, "", "", "エラー：自己解凍ファイルが開けません。"},
      {"first disk supplied but invalid", false, "", "not a pack", "エラー：Data1.pak が開けません。"},
      {"entry in neither the open nor the next disk", false, DataPack({Files[0], Files[1]}), "",
       "エラー：Pak内に必要なファイルがありません。"},
  };
  for (const auto& C : Cases) {
    SetUp();
    UseFiles(Files);
    Header[2] = C.SelfExtract ? "1" : "0";
    if (C.SelfExtract) WriteSimFile("C:\\Setup\\Setup.exe", "MZ and no pack");
    // Left out when empty, so that the run has to ask for disk 1 and gets the invalid one.
    if (!C.Data1.empty()) WriteSimFile(DiskPath(1), C.Data1);
    // Disk 2 holds the last file only, so the one before it is on no disk it looks at.
    const std::string Disk2 = DataPack({Files[3]});
    sim::OnMessageBox([&](const sim::TMessageBoxCall& Box) {
      if (Box.Text == "ディスク1 をドライブに入れて下さい。") WriteSimFile(DiskPath(1), C.Supplied);
      if (Box.Text == "ディスク2 をドライブに入れて下さい。") WriteSimFile(DiskPath(2), Disk2);
    });
    Run();
    EXPECT_EQ(Page(), C.Expected + FinishLines) << C.What;
    EXPECT_EQ(Form().Page(), psMessage) << C.What;
    // Nothing is registered, and what was written stays.
    EXPECT_FALSE(LocalMachine(DemoEntry, "UninstallString")) << C.What;
    if (!C.Data1.empty()) {
      EXPECT_TRUE(Exists("C:\\Demo\\Readme.txt")) << C.What;
    }
    TearDown();
  }
}

// A self-extracting installer has no further disks, so a missing entry fails without a prompt.
TEST_F(RunTest, SelfExtractingPackWithoutAnEntryIsAnError) {
  const auto Files = SampleFiles();
  UseFiles(Files);
  PutSelfExtractPack({Files[0]});
  Run();
  EXPECT_EQ(Page(), "エラー：Pak内に必要なファイルがありません。" + FinishLines);
  EXPECT_TRUE(Boxes().empty());
}

// Cancelling at a disk prompt leaves the written files where they are, unlike the Cancel button
// during extraction, which removes them. Sub\Deep exists although none of its files was reached,
// because the folder records come before the file records.
TEST_F(RunTest, CancelAtADiskPromptStopsAndKeepsWhatWasWritten) {
  const auto Files = SampleFiles();
  UseFiles(Files);
  Header[2] = "0";
  WriteSimFile(DiskPath(1), DataPack({Files[0], Files[1]}));
  sim::AnswerMessageBox(idCancel);
  Run();
  EXPECT_EQ(Page(), StoppedText);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ディスク2 をドライブに入れて下さい。"});
  EXPECT_EQ(Read("C:\\Demo\\Demo.exe"), Files[0].Content);
  EXPECT_TRUE(FolderExists("C:\\Demo\\Sub\\Deep"));
}

TEST_F(RunTest, MissingFirstDiskIsAskedForUntilItComes) {
  const auto Files = SampleFiles();
  UseFiles(Files);
  Header[2] = "0";
  const std::string Disk1 = DataPack(Files);
  int Asked = 0;
  sim::OnMessageBox([&](const sim::TMessageBoxCall&) {
    // The first OK comes without a disk, so the same question has to appear again; the pack is
    // supplied at the second one.
    if (++Asked == 2) WriteSimFile(DiskPath(1), Disk1);
  });
  Run();
  EXPECT_EQ(Page(), SuccessText);
  EXPECT_EQ(Boxes(), (std::vector<std::string>(2, "ディスク1 をドライブに入れて下さい。")));
}

// The bar compares the bytes written with the script's total: 3,042 of 6,084 gives 50. A total of
// 0 must leave the bar at 0 and must not lead to a division by zero.
TEST_F(RunTest, OverallBarFollowsTotalSize) {
  const auto Files = SampleFiles();
  size_t Sum = 0;
  for (const auto& F : Files) Sum += F.Content.size();
  const struct {
    std::string TotalSize;
    int Bar;
  } Cases[] = {{"0", 0}, {std::to_string(Sum), 100}, {std::to_string(Sum * 2), 50}};
  for (const auto& C : Cases) {
    SetUp();
    UseFiles(Files);
    Header[1] = C.TotalSize;
    PutSelfExtractPack(Files);
    Run();
    ASSERT_EQ(Page(), SuccessText);
    EXPECT_EQ(Form().AllProgressBar->Position(), C.Bar) << C.TotalSize;
    TearDown();
  }
}

// Goes through three failures of the same file, Readme.txt, each with its own text. Demo.exe comes
// before it in the records, so it is already written when the run ends, and it stays.
TEST_F(RunTest, AFileThatIsDamagedOrCannotBeWrittenOrDecodedEndsTheRunNamingIt) {
  const auto Files = SampleFiles();
  // A folder where the file should go: it cannot be created.
  UseFiles(Files);
  CreateSimFolder("C:\\Demo\\Readme.txt");
  PutSelfExtractPack(Files);
  Run();
  EXPECT_EQ(Page(), "エラー：ファイル「C:\\Demo\\Readme.txt」を作成できません。" + FinishLines);
  EXPECT_FALSE(LocalMachine(DemoEntry, "UninstallString"));
  TearDown();

  // A damaged table: the entry's stored bytes, sound by their CRC, no
  // longer decode to the size its record gives.
  SetUp();
  UseFiles(Files);
  std::string Pack = DataPack(Files);
  TOxPack Reader;
  WriteSimFile("C:\\Setup\\Probe.pak", Pack);
  ASSERT_TRUE(Reader.LoadPack("C:\\Setup\\Probe.pak"));
  const int Index = Reader.CheckFileName("Readme.txt");
  const int Count = Reader.GetFileNum();
  Reader.EndPack();
  // Counts back from the end: two bytes of pack CRC, before them the records of 48 bytes, with the
  // size at byte 28 of a record. With 4 entries and index 1, the record starts 3 * 48 = 144 bytes
  // before the CRC.
  const size_t SizeField = Pack.size() - 2 - size_t(48 * (Count - Index)) + 28;
  // The lowest byte of 3,000 is B8 hex and becomes B9, so the record now claims 3,001 bytes while
  // the data still decodes to 3,000.
  Pack[SizeField] ^= 0x01;
  WriteSimFile("C:\\Setup\\Setup.exe", Pack);
  Run();
  EXPECT_EQ(Page(), "エラー：ファイル「C:\\Demo\\Readme.txt」を展開できません。" + FinishLines);
  EXPECT_EQ(Read("C:\\Demo\\Demo.exe"), Files[0].Content);
  TearDown();

  // A stored entry with one byte altered reads without complaint: only its
  // CRC tells, and nothing of it is written.
  SetUp();
  UseFiles(Files);
  CreateSimFolder("C:\\PackBuild");
  TOxPack Writer;
  Writer.SetReadOnly(false);
  ASSERT_TRUE(Writer.NewPack("C:\\PackBuild\\Stored.pak"));
  for (const TProductFile& File : Files) {
    WriteSimFile("C:\\PackBuild\\" + File.Name, File.Content);
    ASSERT_TRUE(Writer.AddFile(File.Name, "C:\\PackBuild\\" + File.Name, ckNon, false));
  }
  ASSERT_TRUE(Writer.EndPack());
  Pack = Read("C:\\PackBuild\\Stored.pak");
  ASSERT_TRUE(Reader.LoadPack("C:\\PackBuild\\Stored.pak"));
  TOxFileTable3 Record{};
  ASSERT_TRUE(Reader.GetRecord(Reader.CheckFileName("Readme.txt"), Record));
  // Closed before the changed bytes go elsewhere; the same reader also served the case above and
  // was closed there too.
  Reader.EndPack();
  // Byte 100 lies well inside the 3,000 bytes of the file and changes from "r" to "s". The length
  // stays right, so a check of sizes would not notice it.
  Pack[size_t(OxHeaderSize + Record.Offset + 100)] ^= 0x01;
  WriteSimFile("C:\\Setup\\Setup.exe", Pack);
  Run();
  EXPECT_EQ(Page(), "エラー：ファイル「C:\\Demo\\Readme.txt」のデータが壊れています。" + FinishLines);
  // The CRC has to be checked before the file is created, or a damaged file would be left behind.
  EXPECT_FALSE(Exists("C:\\Demo\\Readme.txt"));
  EXPECT_EQ(Read("C:\\Demo\\Demo.exe"), Files[0].Content);
  EXPECT_FALSE(LocalMachine(DemoEntry, "UninstallString"));
}

// An ".exe" in any letter case is started as a process, and anything else is opened through the
// shell. This happens when the button on the finish page is pressed, not at the end of the run
// itself.
TEST_F(RunTest, ProgramToRunIsStartedOrOpenedByItsExtension) {
  const struct {
    const char* RunPath;
    bool Process;
  } Cases[] = {{"<INSTALLDIR>Demo.exe", true}, {"<INSTALLDIR>Demo.Exe", true}, {"<INSTALLDIR>Readme.txt", false}};
  for (const auto& C : Cases) {
    SetUp();
    UseFiles({});
    Header[39] = C.RunPath;
    PutSelfExtractPack({});
    Run();
    ASSERT_EQ(Page(), SuccessText);
    EXPECT_TRUE(Form().RunAfterInstall());
    Form().NextButton->UserClick();
    const std::string Path = "C:\\Demo\\" + std::string(C.RunPath + 12);
    if (C.Process) {
      ASSERT_EQ(sim::ProgramsStarted().size(), 1u) << C.RunPath;
      EXPECT_EQ(sim::ProgramsStarted()[0].Path, Path);
      EXPECT_EQ(sim::ProgramsStarted()[0].Folder, "C:\\Demo");
      EXPECT_TRUE(sim::ShellExecutes().empty());
    } else {
      EXPECT_TRUE(sim::ProgramsStarted().empty()) << C.RunPath;
      ASSERT_EQ(sim::ShellExecutes().size(), 1u);
      EXPECT_EQ(sim::ShellExecutes()[0].File, Path);
    }
    const auto& Calls = sim::ProcessCalls();
    // Makes sure there are two calls before the index below is taken. The install folder is made
    // current for the start, and the installer's own folder is set again afterwards.
    ASSERT_GE(Calls.size(), 2u);
    EXPECT_EQ(Calls[Calls.size() - 2], "SetCurrentFolder C:\\Demo");
    EXPECT_EQ(Calls.back(), "SetCurrentFolder C:\\Setup");
    TearDown();
  }
}

// The rollback removes the files that this run wrote and nothing else. The run is cancelled at the
// second file, so it never reaches Deep.txt, and the user's copy keeps its content. The folders
// above that copy are not empty and stay as well.
TEST_F(RunTest, CancelDuringExtractionRemovesWhatTheRunWroteAndKeepsTheUsersFiles) {
  const auto Files = SampleFiles();
  UseFiles(Files);
  // The user already has the last file, and a file of their own in Sub\.
  CreateSimFolder("C:\\Demo\\Sub\\Deep");
  WriteSimFile("C:\\Demo\\Sub\\Deep\\Deep.txt", "the user's own");
  PutSelfExtractPack(Files);
  // Has to be queued before Run, which returns only when the run has ended.
  CancelWhileWriting("C:\\Demo\\Readme.txt");
  Run();

  EXPECT_EQ(Page(), StoppedText);
  EXPECT_EQ(Form().Page(), psMessage);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"インストールを中断してよろしいですか？"});
  EXPECT_FALSE(Exists("C:\\Demo\\Demo.exe"));
  EXPECT_FALSE(Exists("C:\\Demo\\Readme.txt"));
  EXPECT_EQ(Read("C:\\Demo\\Sub\\Deep\\Deep.txt"), "the user's own");
  EXPECT_TRUE(FolderExists("C:\\Demo\\Sub\\Deep"));
  EXPECT_FALSE(Exists("C:\\Demo\\Uninst.exe"));
  EXPECT_TRUE(sim::ShellLinks().empty());
  EXPECT_FALSE(LocalMachine(DemoEntry, "UninstallString"));
  // The label still shows the last step of the rollback, in which folders are removed after the
  // files.
  EXPECT_EQ(Form().InstallFileLabel->Caption(), "フォルダを削除中です");
}

// Sub can be removed only once Deep is gone from it, hence the order. The install folder goes only
// if a folder record names it; without the record it stays, although it is empty by then.
TEST_F(RunTest, RollbackRemovesEmptyFoldersDeepestFirstAndTheInstallFolderOnlyWhenNamed) {
  const auto Files = SampleFiles();
  for (bool Named : {true, false}) {
    SetUp();
    UseFiles(Files);
    if (!Named) Records.erase(Records.begin());  // no folder record for <INSTALLDIR>
    PutSelfExtractPack(Files);
    CancelWhileWriting("C:\\Demo\\Sub\\Sub.dat");
    Run();
    EXPECT_EQ(Page(), StoppedText);
    for (const TProductFile& File : Files) EXPECT_FALSE(Exists(Installed(File))) << File.Dest;
    EXPECT_FALSE(FolderExists("C:\\Demo\\Sub"));
    EXPECT_EQ(FolderExists("C:\\Demo"), !Named);
    TearDown();
  }
}

// Found by a fault campaign: a folder record of thousands of parts (a line
// of 40 KB) made the run recurse once per part, copying the path each time:
// 388 MB and 35 s before Windows refused the folder anyway.
TEST_F(RunTest, FolderRecordOfThousandsOfParts) {
  // A part is two characters long but two or three bytes, and every second one holds a byte equal
  // to a backslash. The 120 parts of the longest accepted path take 300 bytes, so a limit counted
  // in bytes would refuse it.
  auto Parts = [](size_t Count) {
    std::string Path;
    for (size_t I = 0; I < Count; ++I) Path += I % 2 ? "\x95\x5c\\" : "a\\";  // "表\" and "a\"
    return Path;
  };
  // "C:\Demo\" and the record's path without its last backslash: 248
  // characters (the most Windows takes), 249 and 40,007.
  const struct {
    std::string Path;
    bool Made;
  } Cases[] = {{"z" + Parts(120), true}, {Parts(121), false}, {Parts(20000), false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path.size());
    SetUp();
    UseFiles(SampleFiles());
    Records.push_back("D:<INSTALLDIR>" + C.Path);
    PutSelfExtractPack(SampleFiles());
    Run();
    // In the shortened path "C:\Demo\" has 8 characters and the 26 parts have 52, which makes
    // exactly the 60 that are shown.
    if (C.Made) {
      EXPECT_EQ(Page(), SuccessText);
      EXPECT_TRUE(FolderExists("C:\\Demo\\" + os::Cp932ToUtf8(C.Path)));
    } else {
      // The path shown is cut after 60 characters.
      EXPECT_EQ(Page(),
                "エラー：フォルダ「C:\\Demo\\" + os::Cp932ToUtf8(Parts(26)) + "…」のパスが長すぎます。" + FinishLines);
      // The length is checked before anything is created, so not even the first part of the
      // refused path exists.
      EXPECT_FALSE(FolderExists("C:\\Demo\\a"));
    }
    TearDown();
  }
}

}  // namespace
