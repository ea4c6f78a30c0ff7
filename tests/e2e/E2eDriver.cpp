/*
 * Works another program's windows through the driver calls, adding the checks and bounded waits a
 * scenario needs. Clicking and typing first check that the control is visible and enabled; a click
 * then polls until the program has reacted. A failed check or a wait that runs out becomes a
 * TWaitFailed. The folders live in one static object, which ReadPlaces must fill before Screenshot
 * or a scenario asks Places for them.
 */
#include "E2eDriver.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "os/Process.h"

namespace e2e {

namespace {

TPlaces ThePlaces;

std::string Describe(TWindow Window) {
  return driver::ClassName(Window) + " '" + TextOf(Window) + "'";
}

}  // namespace

TWindow WaitForTopWindow(const std::string& ClassName, const std::string& Caption, int TimeoutMs) {
  TWindow Found = nullptr;
  // Each poll stores its result in Found and a timeout throws, so the window returned is never
  // null.
  WaitUntil("a window " + ClassName + " '" + Caption + "'", TimeoutMs,
            [&] { return (Found = driver::FindTopWindow(ClassName, Caption)) != nullptr; });
  return Found;
}

TWindow Control(TWindow Parent, int ControlId) {
  TWindow Found = driver::FindControlWindow(Parent, ControlId);
  if (Found == nullptr) throw TWaitFailed("no control with ID " + std::to_string(ControlId));
  return Found;
}

// For example, "a\r\nb\rc" becomes "a\nb\nc": the first "\r" is dropped because a "\n" follows it,
// the second is replaced. A "\r" at the very end counts as standing alone.
std::string TextOf(TWindow Window) {
  // Edits break lines with "\r\n", rich edits with "\r" alone.
  const std::string Text = driver::Text(Window);
  std::string Lines;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\r') {
      Lines += Text[I];
    } else if (I + 1 == Text.size() || Text[I + 1] != '\n') {
      Lines += '\n';
    }
  }
  return Lines;
}

namespace {

// A user can only click what is on screen and enabled.
void CheckClickable(TWindow Button) {
  if (!driver::IsVisible(Button)) throw TWaitFailed("cannot click the hidden " + Describe(Button));
  if (!driver::IsEnabled(Button)) throw TWaitFailed("cannot click the disabled " + Describe(Button));
}

}  // namespace

void Click(TWindow Button) {
  CheckClickable(Button);
  // Described before the click, because the handler may change the caption, as the fixture's fcGo
  // does.
  const std::string Name = Describe(Button);
  driver::TPendingClick Click(Button);
  if (!Click.Sent()) throw TWaitFailed("could not click " + Name);
  WaitUntil("the program to handle the click on " + Name + " (a message box open?)", StepTimeoutMs,
            [&] { return Click.Handled(); });
}

TWindow ClickForMessageBox(TWindow Button) {
  CheckClickable(Button);
  const std::string Name = Describe(Button);
  driver::TPendingClick Click(Button);
  if (!Click.Sent()) throw TWaitFailed("could not click " + Name);
  // The handler stays in the box until it is answered.
  TWindow Box = nullptr;
  // Handled ends the wait as soon as the handler returns without a box, so that failure comes at
  // once and not after StepTimeoutMs.
  WaitUntil("a message box after clicking " + Name, StepTimeoutMs,
            [&] { return (Box = driver::FindMessageBox(Button)) != nullptr || Click.Handled(); });
  if (Box == nullptr) throw TWaitFailed("clicking " + Name + " asked nothing");
  return Box;
}

void Answer(TWindow Box, int ButtonId) {
  Click(Control(Box, ButtonId));
  WaitUntil("the message box to close", StepTimeoutMs, [&] { return !driver::IsVisible(Box); });
}

void Type(TWindow Edit, const std::string& Text) {
  CheckClickable(Edit);
  driver::SetText(Edit, Text);
}

void Screenshot(const std::string& Name, TWindow Window) {
  const std::filesystem::path File = std::filesystem::u8path(Places().Shots + Name + ".png");
  std::error_code Ignored;
  // Must come before the request: a picture left by an earlier call would end the wait below at
  // once.
  std::filesystem::remove(File, Ignored);
  const driver::TBounds Rect = driver::BoundsOf(Window);  // a top window: on the screen
  {
    // Written whole under another name first: the harness polls for it.
    const std::filesystem::path Request = std::filesystem::u8path(Places().Shots + Name + ".request");
    std::filesystem::path Partial = Request;
    Partial += ".part";
    // The unnamed stream is closed at the end of this statement, so the line is written out before
    // the rename makes it visible to the harness.
    std::ofstream(Partial) << Rect.Left << ' ' << Rect.Top << ' ' << Rect.Width << ' ' << Rect.Height << '\n';
    std::filesystem::rename(Partial, Request);
  }
  WaitUntil("the screenshot " + Name + ".png", StepTimeoutMs, [&] { return std::filesystem::exists(File); });
}

const TPlaces& Places() { return ThePlaces; }

bool ReadPlaces() {
  struct TOption {
    const char* Name;
    std::string* Value;
  };
  const TOption Options[] = {{"--setup=", &ThePlaces.Setup},
                             {"--fixtures=", &ThePlaces.Fixtures},
                             {"--work=", &ThePlaces.Work},
                             {"--shots=", &ThePlaces.Shots}};
  for (const std::string& Argument : os::CommandArguments())
    for (const TOption& Option : Options)
      if (Argument.rfind(Option.Name, 0) == 0) *Option.Value = Argument.substr(std::string(Option.Name).size());
  bool Complete = true;
  // Goes on after a missing option, so one run reports them all. "--shots=C:\out" ends up as
  // "C:\out\", which lets callers append a file name directly; Setup names a file and stays as
  // given.
  for (const TOption& Option : Options) {
    if (Option.Value->empty()) {
      std::cerr << "e2e_driver: missing " << Option.Name << "FOLDER\n";
      Complete = false;
    } else if (Option.Value != &ThePlaces.Setup && Option.Value->back() != '\\') {
      *Option.Value += '\\';
    }
  }
  return Complete;
}

}  // namespace e2e
