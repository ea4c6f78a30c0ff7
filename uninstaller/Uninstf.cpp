/*
 * Shows the removal's progress and then its result, on two panels that take the same place in the
 * window. FormCreate sets the idle handler; FormIdle clears it, works through Removal's items and
 * calls ShowResult, which swaps the panels. FPage follows these steps and decides whether the
 * window may close. UninstData has to be set before the form is constructed, and Removal before
 * the first idle call.
 */
#include "Uninstf.h"

#include "Application.h"
#include "Removal.h"
#include "UninstExit.h"
#include "UninstIds.h"
#include "Uninstu.h"
#include "Wizardframe.h"

TUninstallForm* UninstallForm = nullptr;
TRemoval* Removal = nullptr;

namespace {

const char* const FinishHint = "「完了」をクリックして、アンインストーラーを終了して下さい。";

// Laid out in pixels, as the wizard is.
template <class T>
T* Place(T* Control, TUninstallControl Id, int Left, int Top, int Width, int Height) {
  Control->SetControlId(Id);
  Control->SetBounds(Left, Top, Width, Height);
  return Control;
}

TLabel* FixedLabel(TWinControl* Parent, TUninstallControl Id, int Left, int Top, int Height,
                   const std::string& Caption) {
  auto* Label = Place(new TLabel(Parent), Id, Left, Top, 261, Height);
  Label->SetAutoSize(false);
  Label->SetWordWrap(true);
  Label->SetCaption(Caption);
  return Label;
}

}  // namespace

std::string ResultText(int ExitCode) {
  switch (ExitCode) {
    case ueRemoved:
      return std::string("アンインストールが完了しました。\n\n\n") + FinishHint;
    case ueUserFilesStay:
      return std::string("アンインストールが完了しました。\n\n以下のものは削除せずに残しました。\n") + FinishHint;
    // Covers ueProductStays and any other code.
    default:
      return std::string(
                 "アンインストールを完了できませんでした。\n\n以下のものを削除できませんでした。"
                 "原因を取り除いてから、もう一度アンインストールして下さい。\n") +
             FinishHint;
  }
}

TUninstallForm::TUninstallForm(TComponent* AOwner) : TForm(AOwner) {
  SetUpWizardWindow(*this);
  SetCaption(UninstData->Script().ProductName + " アンインストーラー");
  PicturePanel = AddPictureStrip(*this, ucPicturePanel, ucPictureImage, PictureImage);
  ButtonPanel = AddButtonStrip(*this, ucButtonPanel);
  FinishButton = Place(new TButton(ButtonPanel), ucFinishButton, 380, 8, 91, 25);
  FinishButton->SetCaption("完了(&F)");
  FinishButton->SetTabStop(true);
  // Stays disabled until ShowResult, when there is a result to confirm.
  FinishButton->SetEnabled(false);

  ProgressPanel = Place(new TPanel(this), ucProgressPanel, 160, 0, 319, 319);
  ProgressPanel->SetBevelInner(bvLowered);
  ProgressLabel1 = Place(new TLabel(ProgressPanel), ucProgressLabel1, 8, 8, 0, 0);
  ProgressLabel1->SetCaption("アンインストール中");
  ProgressLabel1->Font()->SetStyle(fsBold);
  ProgressLabel1->Font()->SetHeight(-16);
  ProgressLabel2 = FixedLabel(ProgressPanel, ucProgressLabel2, 24, 48, 16, "ファイルを削除しています。");
  ProgressLabel3 = FixedLabel(ProgressPanel, ucProgressLabel3, 24, 76, 16, "しばらくお待ちください。");
  RemovingLabel = FixedLabel(ProgressPanel, ucRemovingLabel, 28, 124, 39, "");
  RemovingLabel->Font()->SetHeight(-13);
  ProgressBar = Place(new TProgressBar(ProgressPanel), ucProgressBar, 20, 176, 281, 16);
  ProgressBar->SetRange(0, 100);

  MessagePanel = Place(new TPanel(this), ucMessagePanel, 160, 0, 319, 319);
  MessagePanel->SetBevelInner(bvLowered);
  MessagePanel->SetColor(clWhite);
  MessagePanel->Font()->SetHeight(-13);
  MessageMemo = Place(new TMemo(MessagePanel), ucMessageMemo, 16, 16, 288, 112);
  SetUpMessageMemo(*MessageMemo);
  StayedMemo = Place(new TMemo(MessagePanel), ucStayedMemo, 16, 136, 288, 168);
  StayedMemo->SetReadOnly(true);
  StayedMemo->SetScrollBars(ssVertical);  // long paths wrap
  StayedMemo->SetTabStop(true);
  StayedMemo->SetVisible(false);
  // Shares its bounds with ProgressPanel, so only one of the two is visible at a time.
  MessagePanel->SetVisible(false);

  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
  OnCloseQuery = [this](TComponent* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  FinishButton->OnClick = [this](TComponent* Sender) { FinishButtonClick(Sender); };
}

void TUninstallForm::FormCreate(TComponent*) {
  Application->Title = Caption();
  FPage = upRemoving;
  Application->OnIdle = [this](bool& Done) { FormIdle(Done); };
}

void TUninstallForm::FormIdle(bool& Done) {
  Application->OnIdle = nullptr;  // the removal happens once
  // Tells the application to wait for messages instead of calling the idle handler again.
  Done = true;
  const int Count = Removal->Count();
  for (int I = 0; I < Count; ++I) {
    RemovingLabel->SetCaption(Removal->Shown(I));
    // With 3 items the bar shows 0, 33 and 66; 100 comes only after Finish. With no items the loop
    // is skipped, so Count is never a zero divisor.
    ProgressBar->SetPosition(I * 100 / Count);
    Repaint();
    // Keeps the window responsive between items. A click on the close box can arrive here, and
    // FormCloseQuery refuses it while FPage is upRemoving.
    Application->ProcessMessages();
    Removal->Remove(I);
  }
  // Has to run before ShowResult, since it can add the install folder to the stayed list and
  // change the exit code.
  Removal->Finish();
  ProgressBar->SetPosition(100);
  ShowResult();
}

void TUninstallForm::ShowResult() {
  MessageMemo->SetText(ResultText(Removal->ExitCode()));
  std::string List;
  // Each item takes two lines: what stayed, then the reason, indented.
  for (const TStayed& Stayed : Removal->Stayed()) List += Stayed.What + "\n  " + Stayed.Reason + "\n";
  StayedMemo->SetText(List);
  StayedMemo->SetVisible(!List.empty());
  ProgressPanel->SetVisible(false);
  MessagePanel->SetVisible(true);
  FinishButton->SetEnabled(true);
  // From here on FormCloseQuery lets the window close.
  FPage = upFinished;
}

void TUninstallForm::FinishButtonClick(TComponent*) { Close(); }

void TUninstallForm::FormCloseQuery(TComponent*, bool& CanClose) {
  // A removal stopped half-way would leave a product that is neither
  // installed nor removed.
  CanClose = FSessionEnding || FPage != upRemoving;
}

void TUninstallForm::WMEndSession(TMessage& Message) {
  // Zero means that the session is not ending after all.
  if (Message.WParam == 0) return;
  // Set before Close, which asks FormCloseQuery; otherwise a running removal would refuse to
  // close.
  FSessionEnding = true;
  Close();
  Message.Result = 0;
}
