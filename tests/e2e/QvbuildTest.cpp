// Installers built by qvbuild (qvbuild.cmake), installed as a user installs
// them: every file with its content and its source's time, the folders, the
// shortcuts and the registry values, self-extracting (also signed, its data
// pack before the certificate table) and from disks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileTime.h"
#include "RunSteps.h"
#include "SysUtils.h"
#include "os/Install.h"
#include "os/Process.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

const char* const Caption = "組立試験 インストーラー";
constexpr int CsidlPrograms = 2;
constexpr int CsidlDesktop = 16;
constexpr int CsidlProgramFiles = 38;
constexpr int RunTimeoutMs = 120000;

std::string Fixture() { return Places().Fixtures + "qvbuild\\"; }
std::string DiskPack(int Disk) {
  const std::string N = std::to_string(Disk);
  return Fixture() + "disks\\disk" + N + "\\Data" + N + ".pak";
}

void Copy(const std::string& From, const std::string& To) {
  fs::remove(fs::u8path(To));
  fs::copy_file(fs::u8path(From), fs::u8path(To));
}

// A fresh folder of Work holding the given files of the fixture.
std::string Prepare(const std::string& Name, const std::vector<std::string>& Files) {
  const std::string Folder = Places().Work + Name + "\\";
  std::error_code Ignored;
  fs::remove_all(fs::u8path(Folder), Ignored);
  fs::create_directories(fs::u8path(Folder));
  for (const std::string& File : Files) Copy(Fixture() + File, Folder + File.substr(File.rfind('\\') + 1));
  return Folder;
}

void Finish(TWindow Form) {
  const unsigned long Installer = driver::ProcessIdOf(Form);
  Click(Control(Form, wcNextButton));
  WaitUntil("the installer to end", StepTimeoutMs, [&] {
    for (const driver::TProcessInfo& P : driver::RunningProcesses())
      if (P.Id == Installer) return false;
    return true;
  });
}

// What the project (fixture/qvbuild/*.toml) installs, checked file by file
// against its source in the project folder; with Epoch, no time is later.
void CheckInstalled(const std::string& Install, const std::string& Layout, const std::string& Key,
                    const TFileTime* Epoch) {
  const char* const Files[] = {"ゲーム.exe", "データ\\ステージ\\深い\\面2.dat", "データ\\ステージ\\面1.dat", "空.txt",
                               "説明書.txt"};
  for (const char* File : Files) {
    SCOPED_TRACE(File);
    const std::string Source = Fixture() + "project\\product\\" + File;
    ASSERT_TRUE(FileExists(Install + File));
    EXPECT_TRUE(ReadFile(Install + File) == ReadFile(Source)) << "content differs";
    TFileTime Written{}, Expected{};
    ASSERT_TRUE(GetFileLastWriteTime(Install + File, Written));
    ASSERT_TRUE(GetFileLastWriteTime(Source, Expected));
    if (Epoch && Epoch->Ticks() < Expected.Ticks()) Expected = *Epoch;
    EXPECT_EQ(Written.Ticks(), Expected.Ticks());
  }
  EXPECT_EQ(ReadFile(Install + "空.txt"), "");
  EXPECT_TRUE(FolderExists(Install + "セーブ"));
  EXPECT_TRUE(FileExists(Install + "Uninst.exe"));

  const struct {
    std::string Link;
    std::string Target;
  } Links[] = {{SpecialFolder(CsidlPrograms) + "組立試験\\組立試験.lnk", Install + "ゲーム.exe"},
               {SpecialFolder(CsidlDesktop) + "組立試験の説明.lnk", Install + "説明書.txt"}};
  for (const auto& L : Links) {
    std::string Target, Working;
    ASSERT_TRUE(os::ReadShellLink(L.Link, Target, Working)) << L.Link;
    EXPECT_EQ(Target, L.Target);
    EXPECT_EQ(Working, ExtractFileDir(L.Target));
  }
  const std::string Entry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QV_E2E_" + Layout;
  EXPECT_EQ(LocalMachineString(Entry, "DisplayName"), "組立試験");
  EXPECT_EQ(LocalMachineString(Entry, "Publisher"), "試験工房");
  EXPECT_EQ(LocalMachineString(Entry, "DisplayVersion"), "3.1");
  EXPECT_EQ(LocalMachineString(Entry, "DisplayIcon"), Install + "ゲーム.exe,0");
  EXPECT_EQ(LocalMachineString("SOFTWARE\\E2E\\QV_" + Layout, "InstallDir"), Install);
  EXPECT_EQ(CurrentUserString("Software\\E2E\\" + Key, "Stages"), Install + "データ\\ステージ\\");
  EXPECT_EQ(CurrentUserString("Software\\E2E\\" + Key, "Memo"), "組立試験の値");
}

class Qvbuild : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(os::InitializeCom()); }
  void TearDown() override { os::UninitializeCom(); }
};

// The self-extracting installer in Layout ("sfx", "sfx-signed") of the fixture.
void InstallSelfExtracting(const std::string& Layout) {
  const std::string Expected = SpecialFolder(CsidlProgramFiles) + "組立試験\\一体型\\";
  ForgetProduct("QV_E2E_SFX", "E2E\\QV_SFX", Expected);
  const std::string Folder = Prepare("qv-" + Layout, {Layout + "\\Setup.exe"});
  driver::CloseProcess(StartInstaller(Folder));
  TWindow Form = WaitForTopWindow("OxForm", Caption, StartTimeoutMs);
  ASSERT_EQ(WalkToDestination(Form, "qv-" + Layout + "-"), Expected);
  StartInstalling(Form);
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  Finish(Form);
  CheckInstalled(Expected, "SFX", "QvSfx", nullptr);
}

TEST_F(Qvbuild, SelfExtractingInstallerInstallsEveryFile) { InstallSelfExtracting("sfx"); }

TEST_F(Qvbuild, SignedSelfExtractingInstallerInstallsEveryFile) { InstallSelfExtracting("sfx-signed"); }

// How many disks the files take depends on how much of disk 1 the
// installer itself takes; the test inserts each one as it is asked for.
TEST_F(Qvbuild, DiskInstallerAsksForEachLaterDisk) {
  const std::string Expected = SpecialFolder(CsidlProgramFiles) + "組立試験\\分割型\\";
  ForgetProduct("QV_E2E_DISKS", "E2E\\QV_DISKS", Expected);
  const std::string Folder = Prepare("qv-disks", {"disks\\disk1\\Setup.exe", "disks\\disk1\\Data1.pak"});
  driver::CloseProcess(StartInstaller(Folder));
  TWindow Form = WaitForTopWindow("OxForm", Caption, StartTimeoutMs);
  ASSERT_EQ(WalkToDestination(Form, ""), Expected);
  StartInstalling(Form);
  int Disk = 2;
  for (; FileExists(DiskPack(Disk)); ++Disk) {
    TWindow Prompt = WaitForMessageBox("the prompt for disk " + std::to_string(Disk));
    EXPECT_EQ(driver::MessageBoxText(Prompt), "ディスク" + std::to_string(Disk) + " をドライブに入れて下さい。");
    Copy(DiskPack(Disk), Folder + "Data" + std::to_string(Disk) + ".pak");
    Answer(Prompt, driver::IdOk);
  }
  EXPECT_GE(Disk, 3) << "the fixture has a second disk";
  EXPECT_EQ(WaitForFinish(Form, RunTimeoutMs), SuccessText);
  Finish(Form);
  // Built with SOURCE_DATE_EPOCH (qvbuild.cmake): the copies made at build
  // time are newer, so every file has the epoch's time.
  const TFileTime Epoch = UnixToFileTime(QV_EPOCH, 0);
  CheckInstalled(Expected, "DISKS", "QvDisks", &Epoch);
}

}  // namespace
