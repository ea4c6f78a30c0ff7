// The sim backend of forms: no windows, and a message queue of user actions
// the test fills.

#include "platform/sim/SimGui.h"

#include <deque>

#include "platform/Application.h"
#include "platform/os/Gui.h"

namespace {
std::deque<std::function<void()>> Queue;
}

namespace os {

std::unique_ptr<TControlPeer> CreateControlPeer(TControl&) { return nullptr; }

bool ProcessPendingMessages() {
  // An action may queue more; those wait for the next turn, as posted
  // messages do.
  std::deque<std::function<void()>> Now;
  Now.swap(Queue);
  for (auto& Action : Now) {
    Action();
  }
  return true;
}

bool WaitForMessage() { return !Queue.empty(); }

void WakeMessageLoop() {}

void SetScreenCursor(TCursor) {}

}  // namespace os

namespace sim {

void ResetGui() {
  Queue.clear();
  Application->OnIdle = nullptr;
  Screen->SetCursor(crDefault);
}

void QueueUserAction(std::function<void()> Action) { Queue.push_back(std::move(Action)); }

bool IdleStep() {
  Application->ProcessMessages();
  bool Done = true;
  if (Application->OnIdle) {
    Application->OnIdle(Done);
  }
  return Done;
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

void PressCloseBox(TForm& Form) {
  if (Form.AcceptsInput()) {
    Form.Close();
  }
}

bool LogOff(TForm& Form) {
  TMessage Query;
  Form.WMQueryEndSession(Query);
  const bool MayEnd = Query.Result != 0;
  TMessage End;
  End.WParam = MayEnd ? 1 : 0;
  Form.WMEndSession(End);
  return MayEnd;
}

}  // namespace sim
