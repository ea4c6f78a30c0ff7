#pragma once
// What a user does to a program's windows, from a separate driver process,
// with every wait bounded: a wait that runs out throws TWaitFailed saying
// what was waited for, so a scenario never hangs the test run.
//
// The low-level window and process calls are tests/support/win32/WindowDriver.h
// and DesktopDriver.h; this adds the waiting, the checks a user makes
// before acting (a button must be visible and enabled to be clicked) and
// the screenshots, which the harness (run-scenario) takes on request.

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "DesktopDriver.h"
#include "WindowDriver.h"

namespace e2e {

using driver::TWindow;

class TWaitFailed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Limits, generous for a loaded machine: they only decide how long a broken
// run takes to fail.
constexpr int StartTimeoutMs = 60000;  // a program's first window
constexpr int StepTimeoutMs = 20000;   // a page, a box, a click

// Polls Done until it holds; throws TWaitFailed naming What after TimeoutMs.
template <class TDone>
void WaitUntil(const std::string& What, int TimeoutMs, TDone Done) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End)
      throw TWaitFailed("gave up after " + std::to_string(TimeoutMs / 1000) + " s waiting for " + What);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The first visible top window of the class with that caption (any when empty).
TWindow WaitForTopWindow(const std::string& ClassName, const std::string& Caption, int TimeoutMs);
// The control with that ID, at any depth below Parent; throws when there is none.
TWindow Control(TWindow Parent, int ControlId);

// The window's text, with every line break as "\n".
std::string TextOf(TWindow Window);

// Clicks a button, check box or radio button as a user would: it must be
// visible and enabled, and the program must have handled the click before
// this returns.
void Click(TWindow Button);
// Clicks a button whose handler asks a question, and returns the message
// box once it shows. The handler goes on when the box is answered.
TWindow ClickForMessageBox(TWindow Button);
// Presses the box's button with that ID (driver::IdOk, driver::IdCancel)
// and waits until the box has gone.
void Answer(TWindow Box, int ButtonId);
// Replaces an edit's text, as a user selecting all and typing; the program
// hears of the change as it does of typing.
void Type(TWindow Edit, const std::string& Text);

// Asks the harness for a PNG of the window, saved as Name + ".png" in the
// shots folder, and waits until the file is there.
void Screenshot(const std::string& Name, TWindow Window);

// Folders the harness gives the driver (Windows paths with a trailing
// backslash): the programs and fixtures to run, a folder to work in, and
// where screenshots go.
struct TPlaces {
  std::string Setup;     // the installer executable
  std::string Fixtures;  // the built fixture packs and programs
  std::string Work;      // empty at the start of each scenario run
  std::string Shots;
};
const TPlaces& Places();
// Reads "--setup=", "--fixtures=", "--work=" and "--shots=" from the
// command line; false, with a message on stderr, when one is missing.
bool ReadPlaces();

}  // namespace e2e
