// The start-up on the real Windows backend under Wine: the multi-file
// relaunch from a temporary copy and one installer per product, with the
// harness standing in for the wizard (StartupHarness.cpp).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScriptFixture.h"
#include "SysUtils.h"
#include "TestFolder.h"
#include "os/Process.h"
#include "os/Shell.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& File) {
  std::ifstream In(File);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The marks of one kind the harness processes have left (not those still
// being written, under their ".part" name).
std::vector<std::string> Marks(const fs::path& Folder, const std::string& Kind) {
  std::vector<std::string> Found;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.rfind(Kind + "-", 0) == 0 && Entry.path().extension() != ".part") Found.push_back(ReadAll(Entry.path()));
  }
  return Found;
}

// Waits (bounded) until Done holds; false when it never did.
template <class TDone>
bool WaitUntil(TDone Done) {
  for (int I = 0; I < 1500; ++I) {
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return false;
}

class StartupWineTest : public testing::Test {
protected:
  // Setup.pak with a script of the product, in the folder the harness starts in.
  void Start(bool SelfExtract, int Processes) {
    std::vector<std::string> Script = SampleHeader();
    Script[0] = "WINE_TEST_" + std::to_string(std::random_device{}());
    Script[2] = SelfExtract ? "1" : "0";
    fs::create_directories(fs::u8path(Folder / "build"));
    WriteFile("Setup.pak", BuildPack({{"Setup.dat", JoinLines(Script)}}, Folder / "build\\"));
    const std::string Harness = ExtractFilePath(os::ModuleFileName()) + "installer_startup_harness.exe";
    ASSERT_TRUE(os::SetCurrentFolder(Folder.Path()));  // the harness inherits it
    for (int I = 0; I < Processes; ++I) ASSERT_TRUE(os::StartProcess("\"" + Harness + "\""));
  }
  void WriteFile(const std::string& Name, const std::string& Bytes) {
    std::ofstream(fs::u8path(Folder / Name), std::ios::binary) << Bytes;
  }
  void Release() { WriteFile("release", ""); }
  // A harness must never be left waiting, even after a failed assertion; and
  // the folder cannot be removed while it is this process's current one.
  void TearDown() override {
    Release();
    os::SetCurrentFolder(fs::temp_directory_path().string());
  }
  fs::path Path() const { return fs::u8path(Folder.Path()); }

  TTestFolder Folder;
};

TEST_F(StartupWineTest, AMultiFileInstallerRunsOnAsOneCopyFromTheTemporaryFolder) {
  Start(false, 1);
  // The first process ends by itself; the copy waits in the wizard.
  ASSERT_TRUE(WaitUntil([&] { return Marks(Path(), "end").size() == 1 && Marks(Path(), "wizard").size() == 1; }));
  const std::vector<std::string> Wizards = Marks(Path(), "wizard");
  Release();
  ASSERT_TRUE(WaitUntil([&] { return Marks(Path(), "end").size() == 2; }));
  EXPECT_EQ(Marks(Path(), "wizard").size(), 1u);

  std::istringstream Lines(Wizards[0]);
  std::string Copy, Arguments;
  std::getline(Lines, Copy);
  std::getline(Lines, Arguments);
  EXPECT_EQ(ExtractFilePath(Copy), os::TempFolder()) << Copy;
  EXPECT_EQ(Copy.rfind(os::TempFolder() + "QMX", 0), 0u) << Copy;
  EXPECT_EQ(Arguments, "2");
  std::error_code Ignored;
  fs::remove(fs::u8path(Copy), Ignored);
}

TEST_F(StartupWineTest, TwoInstallersOfOneProductStartedTogetherReachTheWizardOnce) {
  Start(true, 2);
  // One process holds the wizard; the other ends without reaching it. A
  // second wizard would show here as two wizard marks and no end.
  ASSERT_TRUE(WaitUntil([&] {
    return Marks(Path(), "wizard").size() >= 2 ||
           (Marks(Path(), "wizard").size() == 1 && Marks(Path(), "end").size() == 1);
  }));
  EXPECT_EQ(Marks(Path(), "wizard").size(), 1u);
  Release();
  ASSERT_TRUE(WaitUntil([&] { return Marks(Path(), "end").size() == 2; }));
  EXPECT_EQ(Marks(Path(), "wizard").size(), 1u);
}

}  // namespace
