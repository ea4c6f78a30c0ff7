#pragma once
// The one way into <windows.h>. Only the wide (...W) functions are called,
// so the generic names that would otherwise stand for them are removed:
// they clash with the system's own names (TApplication::MessageBox).

#include <windows.h>

#undef MessageBox

#include <string>

#include "Encoding.h"

// UTF-8 to the wide text the system takes, and back.
inline std::wstring Wide(const std::string& Text) {
  std::u16string Units = Utf8ToUtf16(Text);
  return std::wstring(Units.begin(), Units.end());
}

inline std::string Narrow(const wchar_t* Text, size_t Length) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(Text), Length));
}
