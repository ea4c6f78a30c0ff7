// The Windows message loop, the screen cursor and the making of peers.

#include "platform/win32/Win.h"

#include <commctrl.h>

#include "platform/Application.h"
#include "platform/os/Gui.h"
#include "platform/win32/Win32Peers.h"

namespace {

// Our classes' window procedure: the peer comes with WM_NCCREATE and is
// kept in the window's user data from then on.
LRESULT CALLBACK OwnWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* Peer = static_cast<TWin32Peer*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Peer));
    Peer->Attach(Window);
  }
  auto* Peer = reinterpret_cast<TWin32Peer*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (Peer == nullptr) {
    return DefWindowProcW(Window, Message, WParam, LParam);
  }
  // Nothing may unwind through the system's frames: what the handlers raise
  // is shown here and the message counts as handled.
  try {
    return Peer->WindowProc(Window, Message, WParam, LParam);
  } catch (...) {
    Application->HandleException();
    return 0;
  }
}

void RegisterClasses() {
  static bool Registered = false;
  if (Registered) {
    return;
  }
  Registered = true;
  INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&Controls);
  for (const wchar_t* Name : {FormClassName, PanelClassName, ImageClassName}) {
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = OwnWindowProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.hIcon = Name == FormClassName ? LoadIconW(nullptr, IDI_APPLICATION) : nullptr;
    Class.lpszClassName = Name;
    RegisterClassExW(&Class);
  }
}

bool IsFormWindow(HWND Window) {
  wchar_t Class[16] = {};
  GetClassNameW(Window, Class, 16);
  return lstrcmpW(Class, FormClassName) == 0;
}

}  // namespace

namespace os {

std::unique_ptr<TControlPeer> CreateControlPeer(TControl& Control) {
  RegisterClasses();
  return std::make_unique<TWin32Peer>(Control);
}

bool ProcessPendingMessages() {
  MSG Message;
  while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
    if (Message.message == WM_QUIT) {
      return false;
    }
    // The dialog keys (Tab, Enter for the default button) work on our forms.
    HWND Top = Message.hwnd != nullptr ? GetAncestor(Message.hwnd, GA_ROOT) : nullptr;
    if (Top != nullptr && IsFormWindow(Top) && IsDialogMessageW(Top, &Message)) {
      continue;
    }
    TranslateMessage(&Message);
    DispatchMessageW(&Message);
  }
  return true;
}

bool WaitForMessage() {
  WaitMessage();
  return true;
}

void WakeMessageLoop() { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); }

void SetScreenCursor(TCursor Cursor) {
  SetCursor(LoadCursorW(nullptr, Cursor == crHourGlass ? IDC_WAIT : IDC_ARROW));
}

}  // namespace os
