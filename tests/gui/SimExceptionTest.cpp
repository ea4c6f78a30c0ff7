// What a handler raises when the message loop, a user action or a system
// message calls it: the application's exception display shows it and the
// program goes on (sim backend).

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Application.h"
#include "Forms.h"
#include "TestFolder.h"
#include "sim/Sim.h"
#include "sim/SimGui.h"

namespace {

// Throws from click, idle, close and session handlers and checks that the sim records a message
// box for each while later actions still run. The fixture titles the application, since the title
// becomes the box caption, and shows a form whose session handlers are overridden. Boxes add up
// within a test until a reset, so later counts build on earlier ones.
const char* const GeneralText = "予期しないエラーが発生しました。";

// A form whose log-off query fails.
class TSessionForm : public TForm {
public:
  using TForm::TForm;
  void WMQueryEndSession(TMessage& Message) override {
    // Result already agrees when the throw comes, so the refused log-off below must come from the
    // exception.
    Message.Result = 1;
    throw Exception("セッションを確認できません。");
  }
  void WMEndSession(TMessage& Message) override {
    EndCalled = true;
    Ending = Message.WParam != 0;
  }
  bool EndCalled = false;
  // Starts true so that the false seen after log-off must have been written by WMEndSession.
  bool Ending = true;
};

class TRaisingHandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    sim::Reset(Root.Path());
    sim::ResetGui();
    Application->Title = "テスト";
    Application->CreateForm(Form);
    Button = new TButton(Form);
    Form->Show();
  }
  void TearDown() override {
    // Form is null after a test let Run destroy it, and deleting null does nothing.
    delete Form;
    sim::ResetGui();
    Application->Title.clear();
  }

  void ExpectOneErrorBox(const std::string& Text) {
    // Guards the index below; a failure leaves only this helper, not the calling test.
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].Text, Text);
    EXPECT_EQ(sim::MessageBoxes()[0].Caption, "テスト");
    EXPECT_EQ(sim::MessageBoxes()[0].Flags, unsigned(mbOk | mbIconError));
  }

  TTestFolder Root;
  TSessionForm* Form = nullptr;
  TButton* Button = nullptr;
};

TEST_F(TRaisingHandlerTest, ClickHandlersExceptionIsShownAndTheNextActionsRun) {
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    const char* Shown;
  };
  const TCase Cases[] = {
      {"Exception", [] { throw Exception("ファイルを開けません。"); }, "ファイルを開けません。"},
      {"derived class", [] { throw EReadError("読み込みに失敗しました。"); }, "読み込みに失敗しました。"},
      {"std::exception", [] { throw std::runtime_error("vector::reserve"); }, GeneralText},
      {"not an exception class", [] { throw 42; }, GeneralText},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    sim::Reset(Root.Path());
    int Clicks = 0;
    bool Raise = true;
    Button->OnClick = [&](TComponent*) {
      ++Clicks;
      if (Raise) {
        // Cleared before the throw, since nothing after it runs; the second click then succeeds.
        Raise = false;
        C.Raise();
      }
    };
    sim::QueueUserAction([&] { Button->UserClick(); });
    sim::QueueUserAction([&] { Button->UserClick(); });
    // Both clicks are already queued, so this one call has to outlive the first throw to reach a
    // count of 2.
    Application->ProcessMessages();
    EXPECT_EQ(Clicks, 2);
    ExpectOneErrorBox(C.Shown);
    // The form still works.
    EXPECT_TRUE(Button->UserClick());
    EXPECT_EQ(Clicks, 3);
    EXPECT_EQ(sim::MessageBoxes().size(), 1u);
  }
}

TEST_F(TRaisingHandlerTest, IdleHandlerThatRaisesWaitsForTheNextMessage) {
  int Calls = 0;
  Application->OnIdle = [&](bool& Done) {
    ++Calls;
    Done = false;  // asks for more work, then fails
    throw Exception("アイドル処理のエラー");
  };
  // Done was false at the throw, yet only one turn runs; otherwise a handler that always fails
  // would open boxes without end.
  EXPECT_EQ(sim::RunIdle(), 1);
  EXPECT_EQ(Calls, 1);
  ExpectOneErrorBox("アイドル処理のエラー");

  // A message comes: the handler runs once more, after it.
  bool Handled = false;
  sim::QueueUserAction([&] { Handled = true; });
  EXPECT_EQ(sim::RunIdle(), 1);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(sim::MessageBoxes().size(), 2u);
}

TEST_F(TRaisingHandlerTest, RunShowsARaisingIdleHandlerAndEnds) {
  int Calls = 0;
  Application->OnIdle = [&](bool& Done) {
    ++Calls;
    if (Calls == 1) {
      Done = false;
      throw Exception("アイドル処理のエラー");
    }
  };
  Application->Run();  // destroys the form
  // Keeps TearDown from deleting the form a second time.
  Form = nullptr;
  EXPECT_EQ(Calls, 1);
  ExpectOneErrorBox("アイドル処理のエラー");
}

TEST_F(TRaisingHandlerTest, CloseBoxAndLogOffStopAtTheFormsHandlers) {
  Form->OnCloseQuery = [](TComponent*, bool&) { throw Exception("閉じる前のエラー"); };
  sim::PressCloseBox(*Form);
  EXPECT_TRUE(Form->Showing());
  EXPECT_FALSE(Application->Terminated());
  ExpectOneErrorBox("閉じる前のエラー");

  // A query that fails does not let the session end.
  EXPECT_FALSE(sim::LogOff(*Form));
  EXPECT_TRUE(Form->EndCalled);
  EXPECT_FALSE(Form->Ending);
  ASSERT_EQ(sim::MessageBoxes().size(), 2u);
  EXPECT_EQ(sim::MessageBoxes()[1].Text, "セッションを確認できません。");
}

}  // namespace
