/*
 * Finds windows through enumeration callbacks and reads or works them with window messages. Each
 * search keeps its result in a local variable whose address travels as LPARAM, and a callback that
 * returns FALSE ends the walk at the first match. Text and tree queries wait at most a second per
 * message, while the plain SendMessageW calls block until the window's thread answers. A click
 * that may block goes through TPendingClick, whose flag is set by ClickHandled while the sending
 * thread reads its messages.
 */
#include "WindowDriver.h"
#include "win32/Win.h"

#include "os/WindowHandle.h"
#include <commctrl.h>
#include <richedit.h>


namespace {

HWND H(driver::TWindow Window) { return static_cast<HWND>(Window); }

struct TSearch {
  std::wstring Class;
  std::wstring Caption;
  HWND Found = nullptr;
};

BOOL CALLBACK TestTopWindow(HWND Window, LPARAM Data) {
  auto* Search = reinterpret_cast<TSearch*>(Data);
  wchar_t Class[64] = {};
  GetClassNameW(Window, Class, 64);
  if (!IsWindowVisible(Window) || Search->Class != Class) {
    return TRUE;
  }
  if (!Search->Caption.empty()) {
    wchar_t Caption[256] = {};
    // Reads the caption without sending a message, so a window whose program hangs cannot block
    // the search. Up to 255 characters are kept.
    InternalGetWindowText(Window, Caption, 256);
    if (Search->Caption != Caption) {
      return TRUE;
    }
  }
  Search->Found = Window;
  return FALSE;
}

struct TIdSearch {
  int Id;
  HWND Found = nullptr;
};

BOOL CALLBACK TestChild(HWND Window, LPARAM Data) {
  auto* Search = reinterpret_cast<TIdSearch*>(Data);
  if (GetDlgCtrlID(Window) == Search->Id) {
    Search->Found = Window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK TestTreeView(HWND Window, LPARAM Data) {
  wchar_t Class[64] = {};
  GetClassNameW(Window, Class, 64);
  if (std::wstring(Class) != WC_TREEVIEWW) return TRUE;
  *reinterpret_cast<HWND*>(Data) = Window;
  return FALSE;
}

// Runs on the thread that sent the click, while that thread retrieves messages; Data is the
// address of the flag of a TPendingClick.
VOID CALLBACK ClickHandled(HWND, UINT, ULONG_PTR Data, LRESULT) { *reinterpret_cast<bool*>(Data) = true; }

}  // namespace

namespace driver {

TWindow FindTopWindow(const std::string& ClassName, const std::string& Caption) {
  TSearch Search{Wide(ClassName), Wide(Caption)};
  EnumWindows(TestTopWindow, reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

TWindow FindControlWindow(TWindow Parent, int ControlId) {
  TIdSearch Search{ControlId};
  EnumChildWindows(H(Parent), TestChild, reinterpret_cast<LPARAM>(&Search));  // walks every depth
  return Search.Found;
}

TWindow WindowOf(const TControl& Control) { return reinterpret_cast<TWindow>(os::ControlWindowHandle(Control)); }

std::string ClassName(TWindow Window) {
  wchar_t Class[64] = {};
  const int Length = GetClassNameW(H(Window), Class, 64);
  return Narrow(Class, static_cast<size_t>(Length));
}

std::string Text(TWindow Window) {
  DWORD_PTR Length = 0;
  // For "Save" Length is 4, the buffer gets 5 characters to make room for the null, and Copied
  // comes back as 4 without it.
  SendMessageTimeoutW(H(Window), WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &Length);
  std::wstring Buffer(Length + 1, L'\0');
  DWORD_PTR Copied = 0;
  SendMessageTimeoutW(H(Window), WM_GETTEXT, Buffer.size(), reinterpret_cast<LPARAM>(Buffer.data()), SMTO_ABORTIFHUNG,
                      1000, &Copied);
  return Narrow(Buffer.data(), Copied);
}

std::string SelectedTreeItem(TWindow Window) {
  HWND Tree = nullptr;
  EnumChildWindows(H(Window), TestTreeView, reinterpret_cast<LPARAM>(&Tree));
  if (Tree == nullptr) return "";
  DWORD_PTR Item = 0;
  SendMessageTimeoutW(Tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG, 1000, &Item);
  if (Item == 0) return "";
  wchar_t Buffer[MAX_PATH] = {};
  TVITEMW Query = {};
  Query.mask = TVIF_TEXT;
  Query.hItem = reinterpret_cast<HTREEITEM>(Item);
  Query.pszText = Buffer;
  Query.cchTextMax = MAX_PATH;
  DWORD_PTR Done = 0;
  if (!SendMessageTimeoutW(Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&Query), SMTO_ABORTIFHUNG, 1000, &Done) ||
      !Done)
    return "";
  return Narrow(Buffer, wcslen(Buffer));
}

bool IsVisible(TWindow Window) { return IsWindowVisible(H(Window)) != FALSE; }
bool IsEnabled(TWindow Window) { return IsWindowEnabled(H(Window)) != FALSE; }
bool IsChecked(TWindow Window) { return SendMessageW(H(Window), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// The bit of ES_READONLY means something else in other window classes, so the answer holds for
// edit controls alone.
bool IsReadOnly(TWindow Window) { return (GetWindowLongPtrW(H(Window), GWL_STYLE) & ES_READONLY) != 0; }

int ClientWidth(TWindow Window) {
  RECT Rect{};
  GetClientRect(H(Window), &Rect);
  return Rect.right;
}

int ClientHeight(TWindow Window) {
  RECT Rect{};
  GetClientRect(H(Window), &Rect);
  return Rect.bottom;
}

TBounds BoundsOf(TWindow Window) {
  RECT Rect{};
  GetWindowRect(H(Window), &Rect);
  POINT Corner{Rect.left, Rect.top};
  // GetParent also returns the owner of a top-level popup window, hence the WS_CHILD test: such a
  // window keeps screen coordinates. A child at screen 110,220 whose parent's client area starts
  // at 100,200 gets 10,20.
  if (HWND Parent = GetParent(H(Window)); Parent != nullptr && (GetWindowLongPtrW(H(Window), GWL_STYLE) & WS_CHILD)) {
    ScreenToClient(Parent, &Corner);
  }
  return TBounds{Corner.x, Corner.y, Rect.right - Rect.left, Rect.bottom - Rect.top};
}

int PixelsPerInch(TWindow Window) {
  // Windows 10 (1607) on; the system's figure before.
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  // Looked up at run time, because a direct import would keep the program from loading on a system
  // without it.
  const auto GetDpiForWindowFunction = reinterpret_cast<TGetDpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (GetDpiForWindowFunction != nullptr) {
    return static_cast<int>(GetDpiForWindowFunction(H(Window)));
  }
  HDC Desktop = GetDC(nullptr);
  const int PPI = GetDeviceCaps(Desktop, LOGPIXELSY);
  ReleaseDC(nullptr, Desktop);
  return PPI;
}

int FontHeight(TWindow Window) {
  auto* Font = reinterpret_cast<HFONT>(SendMessageW(H(Window), WM_GETFONT, 0, 0));
  LOGFONTW Record{};
  if (Font == nullptr || GetObjectW(Font, sizeof Record, &Record) == 0) {
    return 0;
  }
  return Record.lfHeight;
}

void MoveToMonitorOfPPI(TWindow Window, int PPI) {
  RECT Suggested{};
  GetWindowRect(H(Window), &Suggested);
  SendMessageW(H(Window), WM_DPICHANGED, MAKEWPARAM(PPI, PPI), reinterpret_cast<LPARAM>(&Suggested));
}

TSize TextExtent(TWindow Window, const std::string& Text, int WrapWidth) {
  HDC DC = GetDC(H(Window));
  HGDIOBJ Old = SelectObject(DC, reinterpret_cast<HFONT>(SendMessageW(H(Window), WM_GETFONT, 0, 0)));
  const std::wstring WideText = Wide(Text);
  RECT Rect{0, 0, WrapWidth, 0};
  // DT_CALCRECT draws nothing but fits Rect to the text: on one line it moves the right edge, with
  // word breaks it grows the height. Without DT_NOPREFIX an & is taken as a mnemonic mark, so
  // "&Save" measures as Save.
  DrawTextW(DC, WideText.c_str(), static_cast<int>(WideText.size()), &Rect,
            DT_CALCRECT | (WrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(DC, Old);
  ReleaseDC(H(Window), DC);
  return TSize{Rect.right - Rect.left, Rect.bottom - Rect.top};
}

bool IsBoldAt(TWindow RichEdit, int Position) {
  CHARFORMAT2W Format{};
  Format.cbSize = sizeof Format;
  // Selects the one character at Position, 5 giving the range 5 to 6. The control's former
  // selection is not restored.
  SendMessageW(H(RichEdit), EM_SETSEL, static_cast<WPARAM>(Position), Position + 1);
  SendMessageW(H(RichEdit), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&Format));
  // The mask bit says that the bold state is valid and the same over the selection; the effects
  // bit holds the state itself.
  return (Format.dwMask & CFM_BOLD) != 0 && (Format.dwEffects & CFE_BOLD) != 0;
}

int TextRoom(TWindow Window) {
  const int Width = ClientWidth(Window);
  const std::string Class = ClassName(Window);
  if (lstrcmpiW(Wide(Class).c_str(), WC_BUTTONW) == 0) {
    // The 3-D frame, and inside it the focus rectangle with a pixel's gap.
    return Width - 2 * (GetSystemMetrics(SM_CXEDGE) + 2);
  }
  if (lstrcmpiW(Wide(Class).c_str(), WC_EDITW) == 0) {
    // The low word is the left margin and the high word the right: 4 and 4 leave 92 of a width of
    // 100.
    const LRESULT Margins = SendMessageW(H(Window), EM_GETMARGINS, 0, 0);
    return Width - LOWORD(Margins) - HIWORD(Margins);
  }
  return Width;
}

TFrame FrameOf(TWindow Window) {
  const LONG_PTR Style = GetWindowLongPtrW(H(Window), GWL_STYLE);
  return TFrame{(Style & WS_THICKFRAME) != 0, (Style & WS_SYSMENU) != 0, (Style & WS_MINIMIZEBOX) != 0,
                (Style & WS_MAXIMIZEBOX) != 0};
}

void Click(TWindow Window) { SendMessageW(H(Window), BM_CLICK, 0, 0); }

bool ClickAndWait(TWindow Window, int TimeoutMs) {
  TPendingClick Pending(Window);
  const ULONGLONG End = GetTickCount64() + static_cast<ULONGLONG>(TimeoutMs);
  // Handled must be called over and over, since the answer arrives only while this thread reads
  // messages. A click that was not sent ends the loop at once, and with a TimeoutMs of 0 the
  // messages are still read before the time is checked.
  while (Pending.Sent() && !Pending.Handled() && GetTickCount64() < End) {
    Sleep(10);
  }
  return Pending.Handled();
}

TPendingClick::TPendingClick(TWindow Button) : FHandled(new bool(false)) {
  if (!SendMessageCallbackW(H(Button), BM_CLICK, 0, 0, ClickHandled, reinterpret_cast<ULONG_PTR>(FHandled))) {
    // No answer will come for a click that was not sent, so the flag can go now; the null makes
    // Sent false.
    delete FHandled;
    FHandled = nullptr;
  }
}

TPendingClick::~TPendingClick() {
  // An unanswered flag stays allocated, because a later message read on this thread can still run
  // ClickHandled on its address.
  if (FHandled != nullptr && *FHandled) delete FHandled;
}

bool TPendingClick::Handled() {
  if (FHandled == nullptr) return false;
  // The system calls ClickHandled from inside PeekMessageW, so this must run on the thread that
  // made the object. Other messages of the thread are dispatched too, and may run its window
  // procedures.
  MSG Message;
  while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Message);
  return *FHandled;
}

TWindow FindMessageBox(TWindow Form) {
  struct TBoxSearch {
    DWORD Process;
    HWND Found;
  } Search{0, nullptr};
  if (Form != nullptr) {
    GetWindowThreadProcessId(H(Form), &Search.Process);
  }
  EnumWindows(
      [](HWND Window, LPARAM Data) -> BOOL {
        auto* S = reinterpret_cast<TBoxSearch*>(Data);
        wchar_t Class[16] = {};
        GetClassNameW(Window, Class, 16);
        DWORD Process = 0;
        GetWindowThreadProcessId(Window, &Process);
        // Process 0 stands for a search without Form and lets any program's box match.
        if (IsWindowVisible(Window) && lstrcmpW(Class, L"#32770") == 0 && (S->Process == 0 || Process == S->Process)) {
          S->Found = Window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

std::string MessageBoxText(TWindow Box) {
  // The system gives a message box's text the ID 0xFFFF.
  HWND Text = GetDlgItem(H(Box), 0xFFFF);
  return Text != nullptr ? driver::Text(Text) : std::string();
}

void SetText(TWindow Window, const std::string& Text) {
  SendMessageW(H(Window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(Text).c_str()));
}

void PostEnterKey(TWindow Window) {
  // The 1 is the repeat count. The key-up value adds bits 30 and 31, which mark the key as having
  // been down and now being released.
  PostMessageW(H(Window), WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(H(Window), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001));
}

void PostClose(TWindow Window) { PostMessageW(H(Window), WM_CLOSE, 0, 0); }

bool QueryEndSession(TWindow Window) { return SendMessageW(H(Window), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != 0; }

void EndSession(TWindow Window, bool Ending) {
  SendMessageW(H(Window), WM_ENDSESSION, Ending ? TRUE : FALSE, ENDSESSION_LOGOFF);
}

std::uint32_t PixelAt(TWindow Window, int X, int Y) {
  HDC DC = GetDC(H(Window));
  // Outside the visible part of the client area GetPixel gives CLR_INVALID, which comes out below
  // as 0x00FFFFFF, like white.
  const COLORREF Color = GetPixel(DC, X, Y);
  ReleaseDC(H(Window), DC);
  // A COLORREF is 0x00BBGGRR, so the bytes are swapped: pure red, 0x000000FF, becomes 0x00FF0000.
  return (GetRValue(Color) << 16) | (GetGValue(Color) << 8) | GetBValue(Color);
}

}  // namespace driver
