// The Windows message loop, the screen cursor and the making of peers.

#include "platform/win32/Win.h"

#include "platform/Application.h"
#include "platform/os/Gui.h"
#include "platform/win32/Win32ContainerPeers.h"
#include "platform/win32/Win32ControlPeers.h"

namespace {

bool IsFormWindow(HWND Window) {
  wchar_t Class[16] = {};
  GetClassNameW(Window, Class, 16);
  return lstrcmpW(Class, FormClassName) == 0;
}

}  // namespace

namespace os {

std::unique_ptr<TControlPeer> CreateControlPeer(TControl& Control) {
  TWin32OwnWindowPeer::RegisterClasses();
  std::unique_ptr<TWin32Peer> Peer;
  switch (Control.Kind()) {
    case wkForm:
      Peer = std::make_unique<TWin32FormPeer>(static_cast<TForm&>(Control));
      break;
    case wkPanel:
      Peer = std::make_unique<TWin32PanelPeer>(static_cast<TPanel&>(Control));
      break;
    case wkImage:
      Peer = std::make_unique<TWin32ImagePeer>(static_cast<TImage&>(Control));
      break;
    case wkGroupBox:
      Peer = std::make_unique<TWin32GroupBoxPeer>(static_cast<TGroupBox&>(Control));
      break;
    case wkButton:
      Peer = std::make_unique<TWin32ButtonPeer>(static_cast<TButton&>(Control));
      break;
    case wkCheckBox:
      Peer = std::make_unique<TWin32MarkPeer<TCheckBox>>(static_cast<TCheckBox&>(Control), BS_CHECKBOX);
      break;
    case wkRadioButton:
      Peer = std::make_unique<TWin32MarkPeer<TRadioButton>>(static_cast<TRadioButton&>(Control), BS_RADIOBUTTON);
      break;
    case wkLabel:
      Peer = std::make_unique<TWin32LabelPeer>(static_cast<TLabel&>(Control));
      break;
    case wkEdit:
      Peer = std::make_unique<TWin32EditPeer>(static_cast<TEdit&>(Control));
      break;
    case wkMemo:
      Peer = std::make_unique<TWin32MemoPeer>(static_cast<TMemo&>(Control));
      break;
    case wkRichEdit:
      Peer = std::make_unique<TWin32RichEditPeer>(static_cast<TRichEdit&>(Control));
      break;
    case wkProgressBar:
      Peer = std::make_unique<TWin32ProgressBarPeer>(static_cast<TProgressBar&>(Control));
      break;
  }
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

void SetScreenCursor(TCursor Cursor) { SetCursor(LoadCursorW(nullptr, Cursor == crHourGlass ? IDC_WAIT : IDC_ARROW)); }

}  // namespace os
