#pragma once
// Font creation (see os/Files.h for how the seam works).

#include "FontDesc.h"

namespace os {

// A system font handle; null when there is none.
using TFontHandle = void*;

// Creates the font and selects it once into the desktop's device context, so
// the system has it loaded; null when the font cannot be created.
TFontHandle CreateFontHandle(const TLogFont& LogFont);
void DeleteFontHandle(TFontHandle Font);

}  // namespace os
