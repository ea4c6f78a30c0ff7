#pragma once
// The operating system's message box (see os/Files.h for how the seam works).

#include <string>

namespace os {

// Shows a modal message box and returns the button pressed (idOk ...).
// Flags are the TApplication::MessageBox flags.
int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);

}  // namespace os
