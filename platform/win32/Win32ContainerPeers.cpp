/*
 * Gives the form, panel, image and group box their Win32 windows. The first three use window
 * classes registered here and share one window procedure, which finds the peer in the window's
 * user data; the group box is a system button whose messages are caught by subclassing. In both
 * cases messages from child controls are offered to ChildMessage first, and exceptions are stopped
 * before they reach Windows. Describe sets class and styles before a window is made, WindowCreated
 * runs once it has a handle, and Apply carries later changes over. Handles are cleared at
 * WM_NCDESTROY, which the destructors rely on.
 */
#include "win32/Win32ContainerPeers.h"

#include <commctrl.h>

#include "Application.h"
#include "os/Shell.h"

namespace {

// A function of a system library that older versions of Windows lack, or
// null. The library stays loaded.
template <class TFunction>
TFunction SystemFunction(const char* Library, const char* Name) {
  const os::TLibraryHandle Loaded = os::LibraryLoad(Library);
  // The library is never freed because the returned pointer leads into it and is kept by the
  // callers for the life of the process.
  return Loaded != 0 ? reinterpret_cast<TFunction>(os::LibraryFunction(Loaded, Name)) : nullptr;
}

// The pixels per inch of the monitor the window is on: per window from
// Windows 10 (1607) on, per monitor on 8.1, before that the system's.
int WindowPPI(HWND Window) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  // Static, so the library is loaded and searched once, on the first call; a null result is
  // remembered as well.
  static const auto GetDpiForWindowFunction = SystemFunction<TGetDpiForWindow>("user32.dll", "GetDpiForWindow");
  if (GetDpiForWindowFunction != nullptr) {
    return static_cast<int>(GetDpiForWindowFunction(Window));
  }
  using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto GetDpiForMonitorFunction = SystemFunction<TGetDpiForMonitor>("shcore.dll", "GetDpiForMonitor");
  // Declared here under the system's name, with a plain int in the function type, so the code
  // needs no header for this newer function.
  constexpr int MDT_EFFECTIVE_DPI = 0;
  UINT X = 0;
  UINT Y = 0;
  // If the function is missing or fails, control falls through to the system-wide value below.
  if (GetDpiForMonitorFunction != nullptr &&
      SUCCEEDED(
          GetDpiForMonitorFunction(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &X, &Y))) {
    return static_cast<int>(Y);
  }
  HDC Desktop = GetDC(nullptr);
  const int PPI = GetDeviceCaps(Desktop, LOGPIXELSY);
  ReleaseDC(nullptr, Desktop);
  return PPI;
}

// Draws a one-pixel edge just inside Rect and then shrinks Rect by that pixel, so a second call
// draws inside the first. With bvNone it neither draws nor shrinks.
void PaintBevel(HDC DC, RECT& Rect, TBevelCut Cut) {
  if (Cut == bvNone) {
    return;
  }
  DrawEdge(DC, &Rect, Cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&Rect, -1, -1);
}

}  // namespace

// With the user data cleared, WindowProc finds no peer and passes messages to DefWindowProcW,
// instead of calling into a half-destroyed object. The handle is already null if the window went
// first.
TWin32OwnWindowPeer::~TWin32OwnWindowPeer() {
  if (Handle() != nullptr) {
    // Messages that arrive while the window is destroyed no longer reach us.
    SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
  }
}

void TWin32OwnWindowPeer::RegisterClasses() {
  static bool Registered = false;
  // Registering a class name twice fails in Windows, so later calls leave at once.
  if (Registered) {
    return;
  }
  Registered = true;
  INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&Controls);
  for (const wchar_t* Name : {FormClassName, PanelClassName, ImageClassName}) {
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // This compares pointers, not text, which works because the loop takes Name from the very same
    // constant.
    Class.hIcon = Name == FormClassName ? LoadIconW(nullptr, IDI_APPLICATION) : nullptr;
    Class.lpszClassName = Name;
    RegisterClassExW(&Class);
  }
}

// The peer comes with WM_NCCREATE and is kept in the window's user data
// from then on.
LRESULT CALLBACK TWin32OwnWindowPeer::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    // A void pointer must be turned back into the type it was made from, here TWin32Peer, before
    // going down to the derived class. Casting directly could give a wrong address if the two
    // differ.
    auto* Made = static_cast<TWin32Peer*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
    auto* Peer = static_cast<TWin32OwnWindowPeer*>(Made);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Peer));
    // Set this early because more messages arrive before CreateWindowExW returns, and their
    // handlers already use Handle().
    Peer->SetHandle(Window);
  }
  auto* Peer = reinterpret_cast<TWin32OwnWindowPeer*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, and others can come
  // after the destructor has cleared the pointer.
  if (Peer == nullptr) {
    return DefWindowProcW(Window, Message, WParam, LParam);
  }
  // Nothing may unwind through the system's frames: what the handlers raise
  // is shown here and the message counts as handled.
  try {
    return Peer->HandleMessage(Window, Message, WParam, LParam);
  } catch (...) {
    Application->HandleException();
    return 0;
  }
}

// The order sets who decides: child controls' messages first, then painting and destruction, which
// are common to these windows, then the derived class through OwnMessage, and last Windows. A
// derived class therefore never sees WM_PAINT in OwnMessage and draws through PaintContent.
LRESULT TWin32OwnWindowPeer::HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  LRESULT Result = 0;
  if (ChildMessage(Message, WParam, LParam, Result)) {
    return Result;
  }
  switch (Message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole window
    case WM_PAINT:
      Paint();
      return 0;
    case WM_NCDESTROY:
      // This is the last message a window gets. Clearing the handle keeps the destructor from
      // touching a window that no longer exists.
      SetHandle(nullptr);
      return DefWindowProcW(Window, Message, WParam, LParam);
    default:
      break;
  }
  if (OwnMessage(Message, WParam, LParam, Result)) {
    return Result;
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}

// Derived classes return true once they have set the result; false hands the message on to
// DefWindowProcW.
bool TWin32OwnWindowPeer::OwnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

void TWin32OwnWindowPeer::PaintContent(HDC, RECT&) {}

void TWin32OwnWindowPeer::Paint() {
  PAINTSTRUCT Painting;
  // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT. It
  // needs the matching EndPaint.
  HDC DC = BeginPaint(Handle(), &Painting);
  RECT Rect;
  GetClientRect(Handle(), &Rect);
  // Since WM_ERASEBKGND reports the background as done without drawing it, this fill is what
  // clears the window before the content is drawn.
  FillRect(DC, &Rect, Brush());
  PaintContent(DC, Rect);
  EndPaint(Handle(), &Painting);
}

void TWin32FormPeer::Describe(TWindowDesc& Window) const {
  Window.Class = FormClassName;
  // Assigned, not added as in the panel's Describe, so styles already in the description are
  // dropped for a form.
  Window.Style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  Window.ExStyle = WS_EX_CONTROLPARENT;
  // Windows shows the minimize and maximize boxes only together with WS_SYSMENU, so without
  // biSystemMenu the two icons below have no visible effect.
  if (FForm.BorderIcons() & biSystemMenu) Window.Style |= WS_SYSMENU;
  if (FForm.BorderIcons() & biMinimize) Window.Style |= WS_MINIMIZEBOX;
  if (FForm.BorderIcons() & biMaximize) Window.Style |= WS_MAXIMIZEBOX;
  if (FForm.BorderStyle() == bsSizeable) Window.Style |= WS_THICKFRAME;
  if (FForm.BorderStyle() == bsDialog) Window.ExStyle |= WS_EX_DLGMODALFRAME;
}

void TWin32FormPeer::WindowCreated() {
  // Before the form's state is shown and its controls' windows are made, so
  // that all are made at the monitor's scale.
  FForm.ScaleForPPI(WindowPPI(Handle()));
}

void TWin32FormPeer::Create() {
  // The window must exist first, because centring uses its real outer size. In a work area from 0
  // to 1920 a window 600 wide gets its left edge at (1920 - 600) / 2 = 660.
  TWin32OwnWindowPeer::Create();
  if (FForm.Position() == poScreenCenter) {
    RECT Window;
    GetWindowRect(Handle(), &Window);
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    const int Width = Window.right - Window.left;
    const int Height = Window.bottom - Window.top;
    SetWindowPos(Handle(), nullptr, Work.left + (Work.right - Work.left - Width) / 2,
                 Work.top + (Work.bottom - Work.top - Height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TWin32FormPeer::Apply(TPeerChange What) {
  switch (What) {
    case pcBounds: {
      // The form's size is that of its client area.
      const int Width = FForm.Scaled(FForm.ClientWidth());
      const int Height = FForm.Scaled(FForm.ClientHeight());
      RECT Rect{0, 0, Width, Height};
      // Grows the client rectangle by the frame, which moves its left and top below zero. For 600
      // by 400 with 8-pixel borders and a 31-pixel top it becomes -8, -31, 608, 408, so the window
      // is made 616 by 439.
      AdjustWindowRectEx(&Rect, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
      SIZE Outer{Rect.right - Rect.left, Rect.bottom - Rect.top};
      SetWindowPos(Handle(), nullptr, 0, 0, Outer.cx, Outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // On a monitor of another scale than the system's the frame can be
      // another than the one computed: what the client area lacks, the
      // window gets.
      RECT Client;
      GetClientRect(Handle(), &Client);
      if (Client.right != Width || Client.bottom != Height) {
        // Adds the difference to the size just set: if 600 was wanted and the client area came out
        // 596 wide, the window gets 4 pixels more. A client area too large gives a negative
        // difference and shrinks it.
        SetWindowPos(Handle(), nullptr, 0, 0, Outer.cx + Width - Client.right, Outer.cy + Height - Client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    }
    case pcVisible:
      ShowWindow(Handle(), FForm.Visible() ? SW_SHOWNORMAL : SW_HIDE);
      if (FForm.Visible()) {
        SetForegroundWindow(Handle());
        // Paints at once instead of waiting for the message loop, so the form is visible even if
        // the program goes straight on to lengthy work.
        UpdateWindow(Handle());
      }
      break;
    default:
      TWin32OwnWindowPeer::Apply(What);
      break;
  }
}

bool TWin32FormPeer::OwnMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  switch (Message) {
    case WM_CLOSE:
      // Reported as handled, so DefWindowProcW does not destroy the window itself and the form
      // decides what closing means.
      FForm.Close();
      Result = 0;
      return true;
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION: {
      TMessage Session;
      Session.WParam = WParam;
      Session.LParam = LParam;
      if (Message == WM_QUERYENDSESSION) {
        FForm.WMQueryEndSession(Session);
      } else {
        FForm.WMEndSession(Session);
      }
      // Windows reads this as the answer: for WM_QUERYENDSESSION zero refuses the end of the
      // session and anything else allows it.
      Result = Session.Result;
      return true;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: the form resizes itself, and
      // goes where Windows suggests, which keeps it on that monitor.
      FForm.ScaleForPPI(HIWORD(WParam));
      const auto* Suggested = reinterpret_cast<const RECT*>(LParam);
      // Only the suggested position is taken. SWP_NOSIZE keeps the size the form has just worked
      // out for itself.
      SetWindowPos(Handle(), nullptr, Suggested->left, Suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Result = 0;
      return true;
    }
    // The dialog keyboard handling asks this to learn which button Enter presses. The reply
    // carries the control's number in the low word and DC_HASDEFID in the high word, or is 0 if
    // there is no default button.
    case DM_GETDEFID:
      Result = 0;
      if (TButton* Default = FForm.DefaultButton()) {
        Result = MAKELRESULT(Default->ControlId(), DC_HASDEFID);
      }
      return true;
    default:
      return false;
  }
}

void TWin32PanelPeer::Describe(TWindowDesc& Window) const {
  Window.Class = PanelClassName;
  // WS_CLIPCHILDREN keeps the panel's full background fill from painting over its children.
  // WS_EX_CONTROLPARENT lets the Tab key go on into the controls inside it.
  Window.Style |= WS_CLIPCHILDREN;
  Window.ExStyle |= WS_EX_CONTROLPARENT;
}

void TWin32PanelPeer::PaintContent(HDC DC, RECT& Rect) {
  // The outer bevel has to come first, because it shrinks Rect to where the inner one belongs.
  PaintBevel(DC, Rect, FPanel.BevelOuter());
  PaintBevel(DC, Rect, FPanel.BevelInner());
}

void TWin32ImagePeer::Describe(TWindowDesc& Window) const { Window.Class = ImageClassName; }

void TWin32ImagePeer::Apply(TPeerChange What) {
  if (What == pcPicture) {
    // The new picture is drawn later, at the next WM_PAINT. The whole window is invalidated
    // because the old picture may have covered more than the new one.
    InvalidateRect(Handle(), nullptr, TRUE);
  } else {
    TWin32OwnWindowPeer::Apply(What);
  }
}

void TWin32ImagePeer::PaintContent(HDC DC, RECT&) {
  const TGraphic& Picture = FImage.GetPicture().Graphic();
  // Without a picture the background that Paint has already filled is all that shows.
  if (Picture.Empty()) {
    return;
  }
  const int Width = FImage.Scaled(Picture.Width());
  const int Height = FImage.Scaled(Picture.Height());
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Picture.Width();
  // A positive height would mean rows stored bottom-up and show the picture upside down.
  Info.bmiHeader.biHeight = -Picture.Height();  // rows top-down
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  // At the original size the pixels are copied one to one, with no resampling to blur them.
  if (Width == Picture.Width() && Height == Picture.Height()) {
    SetDIBitsToDevice(DC, 0, 0, static_cast<DWORD>(Picture.Width()), static_cast<DWORD>(Picture.Height()), 0, 0, 0,
                      static_cast<UINT>(Picture.Height()), Picture.Pixels().data(), &Info, DIB_RGB_COLORS);
    return;
  }
  // At another scale the picture is resampled, not repeated pixel by pixel.
  const int OldMode = SetStretchBltMode(DC, HALFTONE);
  // Windows requires the brush origin to be set again after switching to HALFTONE, or the pattern
  // can be misaligned.
  SetBrushOrgEx(DC, 0, 0, nullptr);
  StretchDIBits(DC, 0, 0, Width, Height, 0, 0, Picture.Width(), Picture.Height(), Picture.Pixels().data(), &Info,
                DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(DC, OldMode);
}

TWin32GroupBoxPeer::~TWin32GroupBoxPeer() {
  if (Handle() != nullptr) {
    // The procedure and the number 0 together identify the subclass and must be the same as in
    // WindowCreated. Once it is removed, no message reaches SubclassProc with a pointer to this
    // destroyed peer.
    RemoveWindowSubclass(Handle(), SubclassProc, 0);
  }
}

void TWin32GroupBoxPeer::Describe(TWindowDesc& Window) const {
  Window.Class = WC_BUTTONW;
  Window.Style |= BS_GROUPBOX;
  Window.ExStyle |= WS_EX_CONTROLPARENT;
}

void TWin32GroupBoxPeer::WindowCreated() {
  // The peer travels as the subclass's reference data, so the window's user data is not needed as
  // it is for our own classes.
  SetWindowSubclass(Handle(), SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TWin32GroupBoxPeer::SubclassProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                                  DWORD_PTR Data) {
  auto* Peer = reinterpret_cast<TWin32GroupBoxPeer*>(Data);
  LRESULT Result = 0;
  // As in our own classes' window procedure, what a child's handler raises stops here.
  try {
    if (Peer->ChildMessage(Message, WParam, LParam, Result)) {
      return Result;
    }
  } catch (...) {
    Application->HandleException();
    return 0;
  }
  switch (Message) {
    case WM_ERASEBKGND: {
      RECT Rect;
      GetClientRect(Window, &Rect);
      // Here the background is filled right away, since the system's button paints itself and
      // Paint does not run for it. Returning 1 tells Windows that the erasing is done.
      FillRect(reinterpret_cast<HDC>(WParam), &Rect, Peer->Brush());
      return 1;
    }
    case WM_NCDESTROY:
      // Leaves the switch instead of returning, so that DefSubclassProc still passes the message
      // on and the button can clean up after itself.
      Peer->SetHandle(nullptr);
      break;
    default:
      break;
  }
  return DefSubclassProc(Window, Message, WParam, LParam);
}
