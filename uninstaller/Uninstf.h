#pragma once
// The uninstaller's window, in the wizard's shape: the picture strip on the
// left, the progress page while the removal runs, then the page that says
// how it ended and lists what stayed, and one button to finish.

#include <string>

#include "Forms.h"

class TRemoval;

enum TUninstallPage : int8_t {
  upNone = 0,      // constructed
  upRemoving = 1,  // progress page, the removal is going on
  upFinished = 2,  // the result, with the finish button
};

class TUninstallForm : public TForm {
public:
  explicit TUninstallForm(TComponent* AOwner);

  TPanel* PicturePanel;
  TImage* PictureImage;
  TPanel* ButtonPanel;
  TButton* FinishButton;
  TPanel* ProgressPanel;
  TLabel* ProgressLabel1;
  TLabel* ProgressLabel2;
  TLabel* ProgressLabel3;
  TLabel* RemovingLabel;  // what is removed now
  TProgressBar* ProgressBar;
  TPanel* MessagePanel;
  TMemo* MessageMemo;
  TMemo* StayedMemo;  // what stayed and why; hidden when nothing did

  // Shows the progress page and starts the removal (Removal) once the
  // message queue runs empty.
  void FormCreate(TComponent* Sender);
  void FormCloseQuery(TComponent* Sender, bool& CanClose);
  // The whole removal, on the GUI thread, letting messages through between items.
  void FormIdle(bool& Done);
  void FinishButtonClick(TComponent* Sender);
  void WMEndSession(TMessage& Message) override;

  // The page that says how the removal ended.
  void ShowResult();
  TUninstallPage Page() const { return FPage; }

private:
  TUninstallPage FPage = upNone;
  bool FSessionEnding = false;
};

// The text of the result page, by the removal's exit code.
std::string ResultText(int ExitCode);

extern TUninstallForm* UninstallForm;
// The removal the form runs; the start-up owns it.
extern TRemoval* Removal;
