#pragma once
// Working forms in the simulated Windows, as a user and the system would.
//
// The sim has no windows: controls hold their state (platform/Controls.h)
// and a test reads it there. What the user does goes through the controls'
// User... members, which ignore hidden and disabled controls; the helpers
// below add what needs the message loop. A form must be shown (Show, or
// Run for the main form) before the user can reach its controls.

#include <cstdint>
#include <functional>

#include "Forms.h"

namespace sim {

// Forgets queued user actions, the pumps counted and the idle handler; the
// clock's step back to 1000; the default cursor; the screen at DesignPPI.
void ResetGui();

// The pixels per inch of the simulated screen, which a form is shown at
// (DesignPPI unless a test sets another). To move a shown form to a
// monitor of another scale, a test calls its ScaleForPPI, as Windows would.
void SetScreenPPI(int PPI);

// Queues something the user does; it happens the next time the application
// processes its messages (ProcessMessages, or a turn of the loop), so a test
// can act in the middle of long work, such as pressing a button during a run.
// What the action's handlers raise is shown with the application's
// exception display, and the actions after it still run.
void QueueUserAction(std::function<void()> Action);
// How often the message queue was processed since ResetGui.
int MessagePumps();

// os::TickCount: each reading is Step milliseconds after the one before
// (1000 after ResetGui, so work paced by the clock finds it due every time).
void SetTickStep(uint32_t Step);

// One turn of the message loop: the queued user actions, then the idle
// handler once, if there is one. Returns the handler's Done (true without
// a handler).
bool IdleStep();
// Turns the loop until the idle handler leaves Done true and nothing is
// queued, at most MaxTurns times. Returns the turns taken.
// (Application->Run also works on the sim: where a real loop would wait
// for the user, with nothing queued, it returns and destroys the forms.)
int RunIdle(int MaxTurns = 1000);

// The close box of the title bar. Here and in LogOff, an exception the
// form's handlers raise is shown with the application's exception display.
void PressCloseBox(TForm& Form);

// A log-off: the session-end query, then, when the form lets the session
// end, the session's end. Returns the form's answer to the query (false
// when the query raised an exception).
bool LogOff(TForm& Form);

}  // namespace sim
