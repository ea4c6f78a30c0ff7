// Forms, the screen, and the application object's message loop.

#include "Forms.h"

#include <algorithm>

#include "Application.h"
#include "os/Gui.h"

namespace {
TScreen TheScreen;
}

TScreen* Screen = &TheScreen;

void TScreen::SetCursor(TCursor Value) {
  FCursor = Value;
  os::SetScreenCursor(Value);
}

// A form has an owner but no parent, and stays hidden until Show.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, nullptr) {
  FVisible = false;
  FTabStop = false;
}

TForm::~TForm() {
  // The windows go while the form is whole, so none of their last messages
  // reaches a half-destroyed control.
  DestroyPeers();
  // Takes the form off the application's list; the closing loop of Run relies on this to end.
  Application->FormDestroyed(this);
}

void TForm::SetClientSize(int AWidth, int AHeight) {
  FClientWidth = AWidth;
  FClientHeight = AHeight;
  Changed(pcBounds);
}

namespace {

// The control and every one inside it, parents before their children.
template <class TVisit>
void VisitTree(TControl& Control, const TVisit& Visit) {
  Visit(Control);
  if (auto* Container = dynamic_cast<TWinControl*>(&Control)) {
    for (int i = 0; i < Container->ControlCount(); ++i) {
      VisitTree(*Container->Controls(i), Visit);
    }
  }
}

}  // namespace

void TForm::ScaleForPPI(int NewPPI) {
  if (NewPPI <= 0 || NewPPI == FCurrentPPI) {
    return;
  }
  // Stored before the walk, because the peers read their scaled values when told of a change.
  FCurrentPPI = NewPPI;
  // The font first: an auto-sized label measures its text in it.
  VisitTree(*this, [](TControl& Control) {
    for (TPeerChange What : {pcFont, pcBounds, pcPicture}) {
      Control.Changed(What);
    }
  });
}

void TForm::Show() {
  // Peers come first, so the windows exist by the time the form turns visible. Calling Show again
  // also reaches controls added since.
  CreatePeers();
  SetVisible(true);
}

void TForm::Close() {
  if (!CloseQuery()) {
    return;
  }
  Hide();
  // Closing only hides a form; it is not deleted here. Closing the main form also ends the message
  // loop.
  if (Application->MainForm == this) {
    Application->Terminate();
  }
}

bool TForm::CloseQuery() {
  // Without a handler the form may close; a handler refuses by setting this to false.
  bool CanClose = true;
  if (OnCloseQuery) {
    OnCloseQuery(this, CanClose);
  }
  return CanClose;
}

namespace {

template <class TTest>
TControl* FindInTree(TWinControl& Container, const TTest& Test) {
  for (int i = 0; i < Container.ControlCount(); ++i) {
    TControl* Child = Container.Controls(i);
    // Depth first, in the order the controls were made: a child is tested before its own children,
    // and the first match wins. The container the search starts from is not tested itself.
    if (Test(*Child)) {
      return Child;
    }
    if (auto* Inner = dynamic_cast<TWinControl*>(Child)) {
      if (TControl* Found = FindInTree(*Inner, Test)) {
        return Found;
      }
    }
  }
  return nullptr;
}

}  // namespace

TButton* TForm::DefaultButton() {
  // The cast holds because the test accepts nothing but a TButton. A default button that is hidden
  // or disabled is passed over, so a later one can take the Enter key.
  return static_cast<TButton*>(FindInTree(*this, [](TControl& C) {
    auto* B = dynamic_cast<TButton*>(&C);
    return B != nullptr && B->Default() && B->AcceptsInput();
  }));
}

bool TForm::UserPressEnter() {
  TButton* Button = DefaultButton();
  return Button != nullptr && Button->UserClick();
}

TControl* TForm::FindControl(int ControlId) {
  return FindInTree(*this, [ControlId](TControl& C) { return C.ControlId() == ControlId; });
}

// A result of 1 agrees to the end of the Windows session.
void TForm::WMQueryEndSession(TMessage& Message) { Message.Result = 1; }

void TForm::WMEndSession(TMessage&) {}

void TForm::DoCreate() {
  if (OnCreate) {
    OnCreate(this);
  }
}

void TApplication::AddForm(TForm* Form) {
  FForms.push_back(Form);
  // The first form added becomes the main one, before its OnCreate runs, so the handler already
  // finds it in MainForm.
  if (MainForm == nullptr) {
    // A new main form starts a new run.
    MainForm = Form;
    FTerminated = false;
  }
  Form->DoCreate();
}

void TApplication::FormDestroyed(TForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (MainForm == Form) {
    MainForm = nullptr;
  }
}

void TApplication::Run() {
  if (MainForm != nullptr) {
    MainForm->Show();
  }
  while (!FTerminated) {
    ProcessMessages();
    // Messages may have ended the run, so idle work is skipped then.
    if (FTerminated) {
      break;
    }
    const bool Done = Idle();
    // Waits only when the idle handler leaves Done true; while it sets false, the loop keeps
    // alternating messages and idle work.
    if (Done && !FTerminated && !os::WaitForMessage()) {
      break;
    }
  }
  // Newest form first. Each destructor removes its own entry, so the list shrinks without a pop
  // here.
  while (!FForms.empty()) {
    delete FForms.back();
  }
}

bool TApplication::Idle() {
  bool Done = true;
  if (!OnIdle) {
    return Done;
  }
  try {
    OnIdle(Done);
  } catch (...) {
    HandleException();
    // The handler may have set Done to false before it threw; forcing true makes the loop wait
    // instead of repeating the failure at once.
    Done = true;
  }
  return Done;
}

void TApplication::ProcessMessages() {
  if (!os::ProcessPendingMessages()) {
    FTerminated = true;
  }
}

void TApplication::Terminate() {
  FTerminated = true;
  // Run may be blocked waiting for a message, so it is woken after the flag is set and then sees
  // it.
  os::WakeMessageLoop();
}
