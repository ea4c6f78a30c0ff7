/*
 * Serves system requests such as message boxes, memory figures, code page 932 conversion, text
 * comparison, launching files and fonts. Code page conversions pass through UTF-16 in both
 * directions. A font made by CreateFontHandle belongs to the caller until DeleteFontHandle.
 */
#include "win32/Win.h"

#include <shellapi.h>

#include <algorithm>

#include "os/Dialogs.h"
#include "os/Fonts.h"
#include "os/System.h"

namespace {

std::string FromCodePage(UINT CodePage, std::string_view Text) {
  // The conversion call treats a zero length as an error, so empty text returns early.
  if (Text.empty()) return "";
  // Measures first, then fills. The explicit length lets the view lack a terminating zero and
  // keeps one out of the result.
  int Length = MultiByteToWideChar(CodePage, 0, Text.data(), int(Text.size()), nullptr, 0);
  std::wstring Units(size_t(Length), L'\0');
  MultiByteToWideChar(CodePage, 0, Text.data(), int(Text.size()), Units.data(), Length);
  return Narrow(Units.data(), Units.size());
}

std::string ToCodePage(UINT CodePage, std::string_view Text) {
  if (Text.empty()) return "";
  std::wstring Units = Wide(std::string(Text));
  // Characters the code page lacks become its default character, and the null last argument means
  // this goes unreported.
  int Length = WideCharToMultiByte(CodePage, 0, Units.data(), int(Units.size()), nullptr, 0, nullptr, nullptr);
  std::string Out(size_t(Length), '\0');
  WideCharToMultiByte(CodePage, 0, Units.data(), int(Units.size()), Out.data(), Length, nullptr, nullptr);
  return Out;
}

}  // namespace

namespace os {

int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return MessageBoxW(GetActiveWindow(), Wide(Text).c_str(), Wide(Caption).c_str(), Flags);
}

bool GetMemoryStatus(TMemoryStatus& Status) {
  MEMORYSTATUSEX Info{};
  // The call fails unless the structure's size is set beforehand.
  Info.dwLength = sizeof Info;
  if (!GlobalMemoryStatusEx(&Info)) return false;
  Status = TMemoryStatus{Info.ullTotalPhys, Info.ullAvailPhys, Info.ullTotalVirtual, Info.ullAvailVirtual};
  return true;
}

std::string Cp932ToUtf8(std::string_view Text) { return FromCodePage(932, Text); }
std::string Utf8ToCp932(std::string_view Text) { return ToCodePage(932, Text); }

bool SameTextIgnoringCase(const std::string& A, const std::string& B) {
  // Compares by the user's locale. A failed comparison returns 0, which counts as different.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, Wide(A).c_str(), -1, Wide(B).c_str(), -1) == CSTR_EQUAL;
}

int ShellExecuteFile(const std::string& File, const std::string& Parameters, const std::string& Directory) {
  HINSTANCE Result = ShellExecuteW(GetActiveWindow(), nullptr, Wide(File).c_str(), Wide(Parameters).c_str(),
                                   Wide(Directory).c_str(), SW_SHOWNORMAL);
  // Not a real module handle: values above 32 mean success, others are error codes.
  return int(reinterpret_cast<INT_PTR>(Result));
}

TFontHandle CreateFontHandle(const TLogFont& LogFont) {
  LOGFONTW Record{};
  Record.lfHeight = LogFont.Height;
  Record.lfWidth = LogFont.Width;
  Record.lfEscapement = LogFont.Escapement;
  Record.lfOrientation = LogFont.Orientation;
  Record.lfWeight = LogFont.Weight;
  Record.lfItalic = LogFont.Italic;
  Record.lfUnderline = LogFont.Underline;
  Record.lfStrikeOut = LogFont.StrikeOut;
  Record.lfCharSet = LogFont.CharSet;
  Record.lfOutPrecision = LogFont.OutPrecision;
  Record.lfClipPrecision = LogFont.ClipPrecision;
  Record.lfQuality = LogFont.Quality;
  Record.lfPitchAndFamily = LogFont.PitchAndFamily;
  // Leaves room for the terminating zero already in the cleared record: a name of 40 units is cut
  // to 31.
  size_t Length = std::min(LogFont.FaceName.size(), size_t(LF_FACESIZE - 1));
  std::copy_n(LogFont.FaceName.begin(), Length, Record.lfFaceName);
  HFONT Font = CreateFontIndirectW(&Record);
  if (Font) {
    HWND Desktop = GetDesktopWindow();
    HDC Context = GetDC(Desktop);
    // Selecting makes GDI match the font to a real one. The previous font goes back before the
    // release, as a font still selected cannot be properly deleted.
    HGDIOBJ Previous = SelectObject(Context, Font);
    SelectObject(Context, Previous);
    ReleaseDC(Desktop, Context);
  }
  return Font;
}

void DeleteFontHandle(TFontHandle Font) {
  if (Font) DeleteObject(static_cast<HGDIOBJ>(Font));
}

}  // namespace os
