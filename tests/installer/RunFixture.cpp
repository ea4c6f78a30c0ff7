/*
 * Carries out whole installations on the simulated machine. A test starts from the header made in
 * SetUp, lets UseFiles add the records and the total, puts data packs in place and calls Run.
 * Start builds the main pack from whatever Header, Records and MainEntries hold at that moment, so
 * changes have to be made before it. The run itself goes forward in idle passes, between which
 * queued user actions can watch it or cancel it.
 */
#include "RunFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Application.h"
#include "Installu.h"
#include "Oxpack.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimInstall.h"
#include "sim/SimMachine.h"
#include "sim/SimSystem.h"

// The sizes are 15, 3,000, 13 and 14 bytes, 3,042 in all; tests on the progress bar and on the
// registered size depend on this sum.
std::vector<TProductFile> SampleFiles() {
  return {
      {"Demo.exe", "<INSTALLDIR>Demo.exe", "MZ demo program"},
      {"Readme.txt", "<INSTALLDIR>Readme.txt", std::string(3000, 'r')},
      {"Sub.dat", "<INSTALLDIR>Sub\\Sub.dat", "sub data file"},
      {"Deep.txt", "<INSTALLDIR>Sub\\Deep\\Deep.txt", "deep text file"},
  };
}

void RunTest::SetUp() {
  // The base empties the whole folder behind the drive, so it has to run before anything is
  // created on it.
  InstallerTest::SetUp();
  sim::ResetMachine();
  sim::ResetGui();
  sim::ResetInstall();
  // Widened before the shift, as 10 GiB does not fit in 32 bits.
  sim::SetDriveFreeSpace('C', uint64_t(10) << 30);
  CreateSimFolder("C:\\Setup");
  // clang-format off
  Header = {
      "DEMO", "0", "1", "Demo", "Zovetria\\Demo", "Zovetria", "1", "0", "C:\\Demo",
      "<INSTALLDIR>Links\\Demo", "<INSTALLDIR>Demo.exe",
      "", "", "", "", "", "", "", "", "", "", "", "", "", "",  // shortcut slots 1 to 7
      "0", "",                                                 // RegRoot, RegSubKey
      "", "0", "", "", "0", "", "", "0", "", "", "0", "",      // custom values
      "", "0", "",                                             // RunPath, RunConfirm, RunCaption
  };
  // clang-format on
}

void RunTest::TearDown() {
  // The handler may refer to local variables of the test, which no longer exist at this point.
  sim::OnMessageBox(nullptr);
  delete InstallForm;
  InstallForm = nullptr;
  Application->OnIdle = nullptr;
  InstallerTest::TearDown();
}

// The first sample file gives "F:Demo.exe=<INSTALLDIR>Demo.exe:15".
std::string RunTest::FileRecord(const TProductFile& File) {
  return "F:" + File.Name + "=" + File.Dest + ":" + std::to_string(File.Content.size());
}

// Replaces Records and the total, so a test adds its own records or another total after this call.
void RunTest::UseFiles(const std::vector<TProductFile>& Files) {
  Records = {"D:<INSTALLDIR>", "D:<INSTALLDIR>Sub\\", "D:<INSTALLDIR>Sub\\Deep\\"};
  size_t Total = 0;
  for (const TProductFile& File : Files) {
    Records.push_back(FileRecord(File));
    Total += File.Content.size();
  }
  Header[1] = std::to_string(Total);
}

std::string RunTest::DataPack(const std::vector<TProductFile>& Files) {
  TEntries Entries;
  for (const TProductFile& File : Files) Entries.push_back({File.Name, File.Content});
  return MakePack(Entries);
}

// Stored plain, a file's bytes keep their positions, which lets a test alter a chosen one.
std::string RunTest::StoredDataPack(const std::vector<TProductFile>& Files) {
  CreateSimFolder("C:\\PackBuild");
  TOxPack Writer;
  Writer.SetReadOnly(false);
  EXPECT_TRUE(Writer.NewPack("C:\\PackBuild\\Stored.pak"));
  for (const TProductFile& File : Files) {
    WriteSimFile("C:\\PackBuild\\" + File.Name, File.Content);
    EXPECT_TRUE(Writer.AddFile(File.Name, "C:\\PackBuild\\" + File.Name, ckNon, false));
  }
  EXPECT_TRUE(Writer.EndPack());
  return Read("C:\\PackBuild\\Stored.pak");
}

void RunTest::PutSelfExtractPack(const std::vector<TProductFile>& Files) {
  // Not an executable image, so the whole file is the appended payload.
  WriteSimFile("C:\\Setup\\Setup.exe", DataPack(Files));
}

std::string RunTest::DiskPath(int Disk) { return "C:\\Setup\\Data" + std::to_string(Disk) + ".pak"; }

void RunTest::PutMainPack() {
  std::vector<std::string> Lines = Header;
  Lines.insert(Lines.end(), Records.begin(), Records.end());
  TEntries Entries = {{"Setup.dat", JoinLines(Lines)}};
  Entries.insert(Entries.end(), MainEntries.begin(), MainEntries.end());
  std::string Pack = MakePack(Entries);
  // Comes last, so the change works on the finished pack, with its table and CRCs.
  if (ChangeMainPack) ChangeMainPack(Pack);
  sim::SetDataResource("PACKDATA", std::vector<uint8_t>(Pack.begin(), Pack.end()));
}

void RunTest::Start() {
  PutMainPack();
  InstData = new TInstData("C:\\Setup\\");
  ASSERT_TRUE(InstData->LoadScript());
  Application->CreateForm(InstallForm);
  InstallForm->Show();
  InstallForm->StartInstall();
}

void RunTest::Run() {
  Start();
  sim::RunIdle();
}

std::string RunTest::Page() const { return InstallForm->MessageMemo->Text(); }

std::vector<std::string> RunTest::Boxes() const {
  std::vector<std::string> Texts;
  for (const sim::TMessageBoxCall& Box : sim::MessageBoxes()) Texts.push_back(Box.Text);
  return Texts;
}

// A missing file reads as an empty string; use Exists where the difference matters.
std::string RunTest::Read(const std::string& Path) {
  std::ifstream File(sim::HostPath(Path), std::ios::binary);
  std::ostringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

bool RunTest::Exists(const std::string& Path) { return std::filesystem::is_regular_file(sim::HostPath(Path)); }

bool RunTest::FolderExists(const std::string& Path) { return std::filesystem::is_directory(sim::HostPath(Path)); }

// Queues itself again until the file is reached. It stops once the page is no longer the progress
// page, as it would otherwise wait forever for a file that never comes.
void RunTest::CancelWhileWriting(const std::string& Dest, int FilePercent) {
  sim::QueueUserAction([this, Dest, FilePercent] {
    if (Form().InstallFileLabel->Caption() == Dest && Form().FileProgressBar->Position() > FilePercent) {
      Form().CancelButton->UserClick();  // the question is answered OK
    } else if (Form().Page() == psInstalling) {
      CancelWhileWriting(Dest, FilePercent);
    }
  });
}

// Takes one reading and queues the next, with the same end condition as above.
void RunTest::WatchProgress() {
  sim::QueueUserAction([this] {
    if (Form().Page() != psInstalling) return;
    Seen.push_back({Form().InstallLabel2->Caption(), Form().InstallFileLabel->Caption(),
                    Form().AllProgressBar->Position(), Form().FileProgressBar->Position()});
    WatchProgress();
  });
}

std::vector<std::string> FolderNames(const std::string& Path) {
  std::vector<std::string> Names;
  // With an error code a missing folder gives an empty loop instead of an exception.
  std::error_code Missing;
  for (const auto& Entry : std::filesystem::directory_iterator(sim::HostPath(Path), Missing))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The CRC covers everything but the last two bytes, which hold it with the low byte first: 1234
// hex is stored as 34 12.
void Reseal(std::string& Pack) {
  const uint16_t Crc = TCrcCheck().Crc(Pack.data(), int(Pack.size() - 2));
  Pack[Pack.size() - 2] = char(Crc & 0xFF);
  Pack[Pack.size() - 1] = char(Crc >> 8);
}

void DamageEntry(std::string& Pack, const std::string& Name, bool Resealed) {
  WriteSimFile("C:\\PackBuild\\Probe.pak", Pack);
  TOxPack Reader;
  ASSERT_TRUE(Reader.LoadPack("C:\\PackBuild\\Probe.pak"));
  TOxFileTable3 Record{};
  ASSERT_TRUE(Reader.GetRecord(Reader.CheckFileName(Name), Record));
  Reader.EndPack();
  // The offset counts from the end of the header. Half the stored size puts the change in the
  // middle of the entry's data.
  Pack[size_t(OxHeaderSize + Record.Offset + Record.DSize / 2)] ^= 0x01;
  if (Resealed) Reseal(Pack);
}
