#pragma once
// Working windows from outside, as a user would: find a form and its
// controls, read their texts and states, click, type. Built on the
// messages a driver program may send to another process (BM_CLICK,
// WM_SETTEXT, WM_GETTEXT), so what works here in a test works from a
// separate driver process too. Windows only; no <windows.h> needed.

#include <cstdint>
#include <string>

class TControl;

namespace driver {

// A window handle.
using TWindow = void*;

// The first visible top-level window of the class whose caption is Caption
// (any caption when empty), or nullptr.
TWindow FindTopWindow(const std::string& ClassName, const std::string& Caption = "");
// The child window, at any depth below Parent, with the given control ID.
TWindow FindControlWindow(TWindow Parent, int ControlId);
// The window of a control of this process (for tests inside the program).
TWindow WindowOf(const TControl& Control);

std::string ClassName(TWindow Window);
// The window text through WM_GETTEXT, waiting at most a second for an answer.
std::string Text(TWindow Window);
bool IsVisible(TWindow Window);
bool IsEnabled(TWindow Window);
// The check mark of a check box or radio button.
bool IsChecked(TWindow Window);
// An edit control that does not take typing.
bool IsReadOnly(TWindow Window);
int ClientWidth(TWindow Window);
int ClientHeight(TWindow Window);
// Place relative to the parent's client area (to the screen for a
// top-level window), and size, in pixels.
struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
TBounds BoundsOf(TWindow Window);

// The pixels per inch of the monitor the window is on.
int PixelsPerInch(TWindow Window);

// Windows' news to a window of this process that it is now on a monitor
// of PPI pixels per inch (WM_DPICHANGED), suggesting it stays where it is.
void MoveToMonitorOfPPI(TWindow Window, int PPI);

// The window's font, for windows of this process only (a font belongs to
// the program that made it): the height it was made with (negative: the
// character height), 0 without a font; and the size of Text set in it,
// with "&" marking the next character as a button shows it: on one line,
// or broken into lines at word ends to fit WrapWidth.
int FontHeight(TWindow Window);
struct TSize {
  int Width = 0, Height = 0;
};
TSize TextExtent(TWindow Window, const std::string& Text, int WrapWidth = 0);
// Whether the character at Position of a rich edit is bold.
bool IsBoldAt(TWindow RichEdit, int Position);
// The width a control leaves its text: a button's client width less its
// frame and focus rectangle, an edit's less its margins, any other's
// client width.
int TextRoom(TWindow Window);

struct TFrame {
  bool Sizeable = false;
  bool SystemMenu = false;
  bool MinimizeBox = false;
  bool MaximizeBox = false;
};
TFrame FrameOf(TWindow Window);

// Sends BM_CLICK and returns once the click has been handled. From another
// thread or process, prefer ClickAndWait: a click that opens a message box
// is not handled until the box closes.
void Click(TWindow Window);
// Sends BM_CLICK without blocking and waits at most TimeoutMs for the click
// to be handled. False when it is still being handled, as when it opened a
// modal message box. Must not be called by the thread that owns the window.
bool ClickAndWait(TWindow Window, int TimeoutMs);

// A BM_CLICK sent without blocking, for a click whose handler may open a
// modal box: the program answers only once the handler has returned.
class TPendingClick {
public:
  // Sends the click; Sent() is false when it could not be sent.
  explicit TPendingClick(TWindow Button);
  ~TPendingClick();
  TPendingClick(const TPendingClick&) = delete;
  TPendingClick& operator=(const TPendingClick&) = delete;

  bool Sent() const { return FHandled != nullptr; }
  // Reads this thread's messages (the answer comes as one), then whether
  // the handler has returned.
  bool Handled();

private:
  // Written by the answer, which may come after this object has gone: then
  // it is left to the answer.
  bool* FHandled;
};

// A message box (class "#32770") open now in the program that owns Form
// (in any program without Form), or nullptr; its text; and its buttons by
// their IDs (1 OK, 2 Cancel, 6 Yes, 7 No), since captions follow Wine's locale.
TWindow FindMessageBox(TWindow Form = nullptr);
std::string MessageBoxText(TWindow Box);
constexpr int IdOk = 1;
constexpr int IdCancel = 2;
constexpr int IdYes = 6;
constexpr int IdNo = 7;
// Sends WM_SETTEXT, as typing a whole new text.
void SetText(TWindow Window, const std::string& Text);
// Posts the Enter key to the window (handled when its program next reads messages).
void PostEnterKey(TWindow Window);
// Posts WM_CLOSE, as the close box does.
void PostClose(TWindow Window);
// Sends the session-end query and returns the answer (true: may end).
bool QueryEndSession(TWindow Window);
// Sends the end of the session.
void EndSession(TWindow Window, bool Ending);

// The colour (0x00RRGGBB) on screen at a point of the window's client area.
std::uint32_t PixelAt(TWindow Window, int X, int Y);

}  // namespace driver
