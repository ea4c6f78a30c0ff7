// The real Setup.exe's start-up: a multi-file installer goes on from one
// temporary copy, and one installer of a product runs at a time.

#include <gtest/gtest.h>

#include <algorithm>

#include "Wizard.h"

namespace {

using namespace e2e;

// The visible wizard windows of the fixture product.
std::vector<TWindow> Wizards() {
  std::vector<TWindow> Found;
  for (TWindow Window : driver::TopWindows("OxForm"))
    if (TextOf(Window) == WizardCaption) Found.push_back(Window);
  return Found;
}

// Running processes whose image path passes Test.
template <class TTest>
std::vector<driver::TProcessInfo> ProcessesWhere(TTest Test) {
  std::vector<driver::TProcessInfo> Found;
  for (const driver::TProcessInfo& Process : driver::RunningProcesses())
    if (!Process.ImagePath.empty() && Test(Process.ImagePath)) Found.push_back(Process);
  return Found;
}

// For failure messages: what runs.
std::string RunningList() {
  std::string List;
  for (const driver::TProcessInfo& Process : driver::RunningProcesses())
    List += std::to_string(Process.Id) + " " + Process.ImagePath + "\n";
  return List;
}

bool Running(unsigned long Id) {
  const std::vector<driver::TProcessInfo> All = driver::RunningProcesses();
  return std::any_of(All.begin(), All.end(), [&](const driver::TProcessInfo& P) { return P.Id == Id; });
}

using Startup = TInstallerScenario;

// Closes the wizard with its close box, as a user does, and waits for its process to end.
void CloseWizard(TWindow Wizard) {
  const unsigned long Id = driver::ProcessIdOf(Wizard);
  driver::PostClose(Wizard);
  TWindow Box = nullptr;
  WaitUntil("the question before closing", StepTimeoutMs,
            [&] { return (Box = driver::FindMessageBox(Wizard)) != nullptr; });
  EXPECT_EQ(driver::MessageBoxText(Box), "終了してよろしいですか？");
  Answer(Box, driver::IdOk);
  WaitUntil("the installer to end", StepTimeoutMs, [&] { return !Running(Id); });
}

TEST_F(Startup, AMultiFileInstallerGoesOnAsOneCopyFromTheTemporaryFolder) {
  const std::string Folder = PrepareInstaller("relaunch", "multi");
  driver::TProcess First = StartInstaller(Folder);
  EXPECT_TRUE(driver::WaitForExit(First, StepTimeoutMs)) << "the first process did not end by itself";
  driver::CloseProcess(First);
  const TWindow Wizard = WaitForTopWindow("OxForm", WizardCaption, StartTimeoutMs);

  const std::vector<driver::TProcessInfo> Copies = ProcessesWhere(IsTemporaryCopy);
  const std::vector<driver::TProcessInfo> Originals =
      ProcessesWhere([&](const std::string& Image) { return Image == Folder + "Setup.exe"; });
  EXPECT_TRUE(Originals.empty()) << RunningList();
  ASSERT_EQ(Copies.size(), 1u) << RunningList();
  EXPECT_EQ(driver::ProcessIdOf(Wizard), Copies[0].Id) << Copies[0].ImagePath;
  EXPECT_EQ(Wizards().size(), 1u);
  CloseWizard(Wizard);
}

TEST_F(Startup, TwoInstallersOfOneProductStartedTogetherShowOneWindow) {
  const std::string Folder = PrepareInstaller("twice", "single");
  driver::TProcess Processes[] = {StartInstaller(Folder), StartInstaller(Folder)};
  // One finds the other's mutex and ends without a window.
  WaitUntil("one of the two installers to end", StartTimeoutMs, [&] {
    return driver::WaitForExit(Processes[0], 0) || driver::WaitForExit(Processes[1], 0);
  });
  const TWindow Wizard = WaitForTopWindow("OxForm", WizardCaption, StartTimeoutMs);
  EXPECT_EQ(Wizards().size(), 1u);
  EXPECT_FALSE(driver::WaitForExit(Processes[0], 0) && driver::WaitForExit(Processes[1], 0));
  CloseWizard(Wizard);
  for (driver::TProcess Process : Processes) {
    EXPECT_TRUE(driver::WaitForExit(Process, StepTimeoutMs)) << RunningList();
    driver::CloseProcess(Process);
  }
}

}  // namespace
