#pragma once
// The system's window behind a control (see os/Files.h for how the seam
// works), for calls that take an owner window.

#include "Controls.h"
#include "os/Shell.h"

namespace os {

// The control's window; 0 before its form was first shown, and always on
// a backend without windows.
TWindowHandle ControlWindowHandle(const TControl& Control);

}  // namespace os
