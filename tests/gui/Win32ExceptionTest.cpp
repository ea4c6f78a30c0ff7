// A handler that raises inside a window procedure, under Wine: a driver on
// another thread clicks and closes as a user would, finds the message box
// the exception display opened, answers it by ID, and the form goes on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "Forms.h"
#include "WindowDriver.h"

namespace {

// One button on the form itself and one inside a group box, whose clicks
// reach the program through different window procedures.
class TRaisingForm : public TForm {
 public:
  explicit TRaisingForm(TComponent* Owner) : TForm(Owner) {
    SetClientSize(320, 140);
    SetCaption("例外 テスト");
    Outer = new TButton(this);
    Outer->SetBounds(8, 8, 120, 25);
    Outer->SetCaption("外");
    Group = new TGroupBox(this);
    Group->SetBounds(8, 40, 300, 80);
    Inner = new TButton(Group);
    Inner->SetBounds(8, 24, 120, 25);
    Inner->SetCaption("中");
  }
  TButton* Outer;
  TGroupBox* Group;
  TButton* Inner;
};

template <class TFind>
driver::TWindow WaitFor(const TFind& Find) {
  driver::TWindow Found = nullptr;
  for (int I = 0; I < 500 && Found == nullptr; ++I) {
    Found = Find();
    if (Found == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return Found;
}

TEST(Win32Exceptions, RaisingHandlersShowTheirMessageAndTheFormGoesOn) {
  TRaisingForm* Form = nullptr;
  Application->CreateForm(Form);
  Application->Title = "例外テスト";
  std::atomic<bool> Raise{true};
  std::atomic<int> Clicks{0};
  const auto Click = [&](TComponent*) {
    ++Clicks;
    if (Raise) {
      throw Exception("ボタンの処理に失敗しました。");
    }
  };
  Form->Outer->OnClick = Click;
  Form->Inner->OnClick = Click;
  Form->OnCloseQuery = [&](TComponent*, bool&) {
    if (Raise) {
      throw Exception("閉じる前の確認に失敗しました。");
    }
  };
  const int OuterId = Form->Outer->ControlId();
  const int InnerId = Form->Inner->ControlId();

  std::vector<std::string> Shown;
  bool AllAnswered = true;
  bool ClickedAfterwards = false;
  std::thread Driver([&] {
    const driver::TWindow Window = WaitFor([] { return driver::FindTopWindow("OxForm", "例外 テスト"); });
    if (Window == nullptr) {
      return;
    }
    // Reads and answers the box the last action opened.
    const auto AnswerBox = [&] {
      const driver::TWindow Box = WaitFor([&] { return driver::FindMessageBox(Window); });
      if (Box == nullptr) {
        AllAnswered = false;
        return;
      }
      Shown.push_back(driver::MessageBoxText(Box));
      AllAnswered = driver::ClickAndWait(driver::FindControlWindow(Box, driver::IdOk), 5000) && AllAnswered;
    };
    for (const int Id : {OuterId, InnerId}) {
      driver::ClickAndWait(driver::FindControlWindow(Window, Id), 300);
      AnswerBox();
    }
    driver::PostClose(Window);
    AnswerBox();
    Raise = false;
    ClickedAfterwards = driver::ClickAndWait(driver::FindControlWindow(Window, OuterId), 5000);
    driver::PostClose(Window);
  });
  Application->Run();  // ends with the last close, and destroys the form
  Driver.join();
  Application->Title.clear();

  const std::vector<std::string> Expected = {"ボタンの処理に失敗しました。", "ボタンの処理に失敗しました。",
                                             "閉じる前の確認に失敗しました。"};
  EXPECT_EQ(Shown, Expected);
  EXPECT_TRUE(AllAnswered);
  EXPECT_TRUE(ClickedAfterwards);
  EXPECT_EQ(Clicks, 3);
  EXPECT_EQ(Application->MainForm, nullptr);
}

}  // namespace
