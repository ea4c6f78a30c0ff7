// The sim backend of forms: no windows, and a message queue of user actions
// the test fills.

#include "sim/SimGui.h"

#include <deque>

#include "Application.h"
#include "os/Gui.h"
#include "os/WindowHandle.h"

namespace {
std::deque<std::function<void()>> Queue;
int Pumps = 0;
uint32_t Clock = 0;
uint32_t TickStep = 1000;
int ScreenPPI = DesignPPI;
}  // namespace

namespace os {

// No windows; a form learns the screen's scale as it would from its window.
std::unique_ptr<TControlPeer> CreateControlPeer(TControl& Control) {
  if (Control.Kind() == wkForm) {
    static_cast<TForm&>(Control).ScaleForPPI(ScreenPPI);
  }
  return nullptr;
}

bool ProcessPendingMessages() {
  // An action may queue more; those wait for the next turn, as posted
  // messages do.
  ++Pumps;
  std::deque<std::function<void()>> Now;
  Now.swap(Queue);
  for (auto& Action : Now) {
    try {
      Action();
    } catch (...) {
      Application->HandleException();
    }
  }
  return true;
}

bool WaitForMessage() { return !Queue.empty(); }

void WakeMessageLoop() {}

void SetScreenCursor(TCursor) {}

uint32_t TickCount() { return Clock += TickStep; }

TWindowHandle ControlWindowHandle(const TControl&) { return 0; }

}  // namespace os

namespace sim {

void ResetGui() {
  Queue.clear();
  Pumps = 0;
  TickStep = 1000;
  ScreenPPI = DesignPPI;
  Application->OnIdle = nullptr;
  Screen->SetCursor(crDefault);
}

void SetScreenPPI(int PPI) { ScreenPPI = PPI; }

void QueueUserAction(std::function<void()> Action) { Queue.push_back(std::move(Action)); }

int MessagePumps() { return Pumps; }

void SetTickStep(uint32_t Step) { TickStep = Step; }

bool IdleStep() {
  Application->ProcessMessages();
  return Application->Idle();
}

int RunIdle(int MaxTurns) {
  int Turns = 0;
  while (Turns < MaxTurns) {
    ++Turns;
    if (IdleStep() && Queue.empty()) {
      break;
    }
  }
  return Turns;
}

// These stand in for messages the system sends to the form's window, so
// what their handlers raise stops here, as it does in a window procedure.

void PressCloseBox(TForm& Form) {
  if (!Form.AcceptsInput()) {
    return;
  }
  try {
    Form.Close();
  } catch (...) {
    Application->HandleException();
  }
}

bool LogOff(TForm& Form) {
  TMessage Query;
  try {
    Form.WMQueryEndSession(Query);
  } catch (...) {
    Application->HandleException();
    Query.Result = 0;
  }
  const bool MayEnd = Query.Result != 0;
  TMessage End;
  End.WParam = MayEnd ? 1 : 0;
  try {
    Form.WMEndSession(End);
  } catch (...) {
    Application->HandleException();
  }
  return MayEnd;
}

}  // namespace sim
