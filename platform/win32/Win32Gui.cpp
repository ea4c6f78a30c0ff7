// The Windows message loop, the screen cursor and the making of peers.

#include "win32/Win.h"

#include "Application.h"
#include "os/Gui.h"
#include "win32/Win32ContainerPeers.h"
#include "win32/Win32ControlPeers.h"

namespace {

bool IsFormWindow(HWND Window) {
  // A longer class name is cut to 15 characters, which still cannot equal the six of
  // FormClassName.
  wchar_t Class[16] = {};
  GetClassNameW(Window, Class, 16);
  return lstrcmpW(Class, FormClassName) == 0;
}

// The peer of the control's kind, before its window is made.
std::unique_ptr<TWin32Peer> NewPeer(TControl& Control) {
  // The casts are unchecked, so Kind must agree with the control's real class. A new kind needs a
  // case here, or it ends in the exception below.
  switch (Control.Kind()) {
    case wkForm:
      return std::make_unique<TWin32FormPeer>(static_cast<TForm&>(Control));
    case wkPanel:
      return std::make_unique<TWin32PanelPeer>(static_cast<TPanel&>(Control));
    case wkImage:
      return std::make_unique<TWin32ImagePeer>(static_cast<TImage&>(Control));
    case wkGroupBox:
      return std::make_unique<TWin32GroupBoxPeer>(static_cast<TGroupBox&>(Control));
    case wkButton:
      return std::make_unique<TWin32ButtonPeer>(static_cast<TButton&>(Control));
    case wkCheckBox:
      return std::make_unique<TWin32MarkPeer<TCheckBox>>(static_cast<TCheckBox&>(Control), BS_CHECKBOX);
    case wkRadioButton:
      return std::make_unique<TWin32MarkPeer<TRadioButton>>(static_cast<TRadioButton&>(Control), BS_RADIOBUTTON);
    case wkLabel:
      return std::make_unique<TWin32LabelPeer>(static_cast<TLabel&>(Control));
    case wkEdit:
      return std::make_unique<TWin32EditPeer>(static_cast<TEdit&>(Control));
    case wkMemo:
      return std::make_unique<TWin32MemoPeer>(static_cast<TMemo&>(Control));
    case wkRichEdit:
      return std::make_unique<TWin32RichEditPeer>(static_cast<TRichEdit&>(Control));
    case wkProgressBar:
      return std::make_unique<TWin32ProgressBarPeer>(static_cast<TProgressBar&>(Control));
  }
  throw Exception("ウィンドウを作成できません。");
}

}  // namespace

namespace os {

std::unique_ptr<TControlPeer> CreateControlPeer(TControl& Control) {
  TWin32OwnWindowPeer::RegisterClasses();
  std::unique_ptr<TWin32Peer> Peer = NewPeer(Control);
  // The window is made in a second step because Create relies on virtual methods such as Describe,
  // which would not reach the derived peer from a base constructor.
  Peer->Create();
  return Peer;
}

bool ProcessPendingMessages() {
  MSG Message;
  while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
    if (Message.message == WM_QUIT) {
      return false;
    }
    // The dialog keys (Tab, Enter for the default button) work on our forms.
    HWND Top = Message.hwnd != nullptr ? GetAncestor(Message.hwnd, GA_ROOT) : nullptr;
    // IsDialogMessageW has already dispatched a message for which it returns true, so handling it
    // again below would deliver it twice. Messages without a window skip this test.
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

// The message goes to the calling thread's own queue and has no window, so it does nothing except
// end a wait.
void WakeMessageLoop() { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); }

// The count wraps to zero after about 49.7 days; unsigned subtraction still gives the right span,
// as 0x10 - 0xFFFFFFF0 = 32 ms.
uint32_t TickCount() { return GetTickCount(); }

// Every cursor but crHourGlass shows as the arrow. The system's cursors are shared and must not be
// destroyed.
void SetScreenCursor(TCursor Cursor) { SetCursor(LoadCursorW(nullptr, Cursor == crHourGlass ? IDC_WAIT : IDC_ARROW)); }

}  // namespace os
