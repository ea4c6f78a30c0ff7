// The driver against a window of its own (FixtureWindow.cpp) in another
// process: finding it, reading it, clicking, typing, answering a box, and
// the screenshot round trip through the harness.

#include <gtest/gtest.h>

#include <algorithm>

#include "E2eDriver.h"
#include "FixtureWindow.h"

namespace {

using e2e::TWindow;

// GoogleTest makes a new Driver for each test, so each one works a freshly started program, with
// fcGo disabled again, whatever the test before it did.
class Driver : public testing::Test {
protected:
  void SetUp() override {
    Program = driver::StartProgram(ProgramPath(), e2e::Places().Fixtures);
    ASSERT_NE(Program, nullptr) << ProgramPath();
    Window = e2e::WaitForTopWindow("OxForm", FixtureCaption, e2e::StartTimeoutMs);
  }
  // Runs even when SetUp failed, hence the null checks. Waiting for the exit matters too: the next
  // SetUp looks for its window by class and caption, and could take one that is still closing.
  void TearDown() override {
    if (Window != nullptr) driver::PostClose(Window);
    if (Program != nullptr) {
      EXPECT_TRUE(driver::WaitForExit(Program, e2e::StepTimeoutMs)) << "the fixture window did not close";
      driver::CloseProcess(Program);
    }
  }
  static std::string ProgramPath() { return e2e::Places().Fixtures + "e2e_fixture_window.exe"; }

  TWindow Control(int Id) { return e2e::Control(Window, Id); }

  driver::TProcess Program = nullptr;
  TWindow Window = nullptr;
};

TEST_F(Driver, FindsTheWindowOfTheProgramItStartedAndReadsItsControls) {
  // The window was found by class and caption alone, so its process ID is followed to an image
  // path to show that it belongs to the program started here.
  const unsigned long Id = driver::ProcessIdOf(Window);
  const std::vector<driver::TProcessInfo> Processes = driver::RunningProcesses();
  const auto Owner = std::find_if(Processes.begin(), Processes.end(),
                                  [&](const driver::TProcessInfo& P) { return P.Id == Id; });
  ASSERT_NE(Owner, Processes.end());
  EXPECT_EQ(Owner->ImagePath, ProgramPath());
  const std::vector<TWindow> Forms = driver::TopWindows("OxForm");
  EXPECT_EQ(std::count(Forms.begin(), Forms.end(), Window), 1);

  EXPECT_EQ(e2e::TextOf(Control(fcAsk)), "質問(&Q)");
  EXPECT_EQ(e2e::TextOf(Control(fcEnable)), "有効にする");
  EXPECT_FALSE(driver::IsChecked(Control(fcEnable)));
  EXPECT_FALSE(driver::IsEnabled(Control(fcGo)));
  EXPECT_TRUE(driver::IsVisible(Control(fcGo)));
  EXPECT_THROW(e2e::Control(Window, 999), e2e::TWaitFailed);

  e2e::Screenshot("fixture", Window);
}

TEST_F(Driver, ClicksOnlyWhatAUserCouldAndWaitsForTheHandler) {
  EXPECT_THROW(e2e::Click(Control(fcGo)), e2e::TWaitFailed);  // disabled
  e2e::Click(Control(fcEnable));
  EXPECT_TRUE(driver::IsChecked(Control(fcEnable)));
  // No wait is needed here: Click returns once the check box's handler has run, and that handler
  // enables fcGo.
  ASSERT_TRUE(driver::IsEnabled(Control(fcGo)));
  e2e::Click(Control(fcGo));
  EXPECT_EQ(e2e::TextOf(Control(fcGo)), "実行済み");
}

TEST_F(Driver, TypingReachesTheProgramAsAChange) {
  e2e::Type(Control(fcName), "C:\\アプリ\\");
  // fcEcho is set in the edit's OnChange handler, so this shows that the program heard of the
  // change, not just that the edit holds the text.
  EXPECT_EQ(e2e::TextOf(Control(fcEcho)), "入力：C:\\アプリ\\");
  EXPECT_EQ(e2e::TextOf(Control(fcName)), "C:\\アプリ\\");
}

TEST_F(Driver, AnswersMessageBoxesByButtonId) {
  struct TCase {
    int Button;
    const char* Answer;
  };
  // Cancel goes first and OK second, so the second round waits for a different text and is not
  // satisfied by the label the first one left.
  for (const TCase& C : {TCase{driver::IdCancel, "キャンセル"}, TCase{driver::IdOk, "OK"}}) {
    TWindow Box = e2e::ClickForMessageBox(Control(fcAsk));
    EXPECT_EQ(driver::MessageBoxText(Box), "続けますか？");
    EXPECT_EQ(e2e::TextOf(Box), "確認");
    EXPECT_FALSE(driver::IsEnabled(Window));  // the box is modal
    e2e::Answer(Box, C.Button);
    // The handler sets the label after MessageBox returns, so the box can be gone a moment before
    // the text appears.
    e2e::WaitUntil("the answer on the window", e2e::StepTimeoutMs,
                   [&] { return e2e::TextOf(Control(fcAnswer)) == C.Answer; });
    EXPECT_TRUE(driver::IsEnabled(Window));
  }
  // A click that opens no box is a failure, not a wait for ever.
  EXPECT_THROW(e2e::ClickForMessageBox(Control(fcEnable)), e2e::TWaitFailed);
}

}  // namespace
