#include "RunFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Application.h"
#include "Installu.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"
#include "sim/SimInstall.h"
#include "sim/SimMachine.h"
#include "sim/SimSystem.h"

std::vector<TProductFile> SampleFiles() {
  return {
      {"Demo.exe", "<INSTALLDIR>Demo.exe", "MZ demo program"},
      {"Readme.txt", "<INSTALLDIR>Readme.txt", std::string(3000, 'r')},
      {"Sub.dat", "<INSTALLDIR>Sub\\Sub.dat", "sub data file"},
      {"Deep.txt", "<INSTALLDIR>Sub\\Deep\\Deep.txt", "deep text file"},
  };
}

void RunTest::SetUp() {
  InstallerTest::SetUp();
  sim::ResetMachine();
  sim::ResetGui();
  sim::ResetInstall();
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
  sim::OnMessageBox(nullptr);
  delete InstallForm;
  InstallForm = nullptr;
  Application->OnIdle = nullptr;
  InstallerTest::TearDown();
}

std::string RunTest::FileRecord(const TProductFile& File) {
  return "F:" + File.Name + "=" + File.Dest + ":" + std::to_string(File.Content.size());
}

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
  const std::string Pack = MakePack(Entries);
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

std::string RunTest::Read(const std::string& Path) {
  std::ifstream File(sim::HostPath(Path), std::ios::binary);
  std::ostringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

bool RunTest::Exists(const std::string& Path) { return std::filesystem::is_regular_file(sim::HostPath(Path)); }

bool RunTest::FolderExists(const std::string& Path) { return std::filesystem::is_directory(sim::HostPath(Path)); }

void RunTest::CancelWhileWriting(const std::string& Dest) {
  sim::QueueUserAction([this, Dest] {
    if (Form().InstallFileLabel->Caption() == Dest) {
      Form().CancelButton->UserClick();  // the question is answered OK
    } else {
      CancelWhileWriting(Dest);
    }
  });
}
