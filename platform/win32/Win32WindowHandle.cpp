// Win32 backend: the window behind a control.

#include "os/WindowHandle.h"

#include "win32/Win32Peer.h"

namespace os {

TWindowHandle ControlWindowHandle(const TControl& Control) {
  const auto* Peer = dynamic_cast<const TWin32Peer*>(Control.Peer());
  return Peer != nullptr ? reinterpret_cast<TWindowHandle>(Peer->Handle()) : 0;
}

}  // namespace os
