/*
 * Keeps a Win32 window in step with a control, and brings the window's messages back to it. Create
 * makes the window from what Describe fills in, ties the peer to it by a window property and shows
 * the control's state through Apply; later changes reach Apply through Changed. In the other
 * direction, ChildMessage finds the child's peer by that property or by control ID and passes on
 * its notification or colour request. The peer owns its font and brush, which the window uses, so
 * they must outlive that use.
 */
#include "win32/Win32Peer.h"

#include <map>
#include <vector>

#include "Forms.h"

namespace {

constexpr const wchar_t* PeerProperty = L"OxPeer";

// The face the font mapper gave a font.
std::wstring FaceOf(HDC DC, HFONT Font) {
  // The old font goes back before returning, since a font still selected into a DC must not be
  // deleted.
  HGDIOBJ Old = SelectObject(DC, Font);
  wchar_t Face[LF_FACESIZE] = {};
  GetTextFaceW(DC, LF_FACESIZE, Face);
  SelectObject(DC, Old);
  return Face;
}

// The font has glyphs for Latin letters and, for Japanese, kana; with
// WantFixed, it is also fixed-pitch.
bool Covers(HDC DC, HFONT Font, BYTE Charset, bool WantFixed) {
  HGDIOBJ Old = SelectObject(DC, Font);
  const wchar_t* Sample = Charset == SHIFTJIS_CHARSET ? L"A\u3042" : L"A";
  // Starts as the mark for a missing glyph, so a failed call counts as not covered. With the
  // one-letter sample, Count - 1 is 0 and the same glyph is tested twice.
  WORD Glyphs[2] = {0xFFFF, 0xFFFF};
  const int Count = static_cast<int>(wcslen(Sample));
  GetGlyphIndicesW(DC, Sample, Count, Glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  TEXTMETRICW Metrics{};
  GetTextMetricsW(DC, &Metrics);
  SelectObject(DC, Old);
  // TMPF_FIXED_PITCH set means variable pitch.
  const bool Fixed = (Metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  return Glyphs[0] != 0xFFFF && Glyphs[Count - 1] != 0xFFFF && (!WantFixed || Fixed);
}

int CALLBACK CollectFace(const LOGFONTW* Font, const TEXTMETRICW*, DWORD, LPARAM Data) {
  auto* Faces = reinterpret_cast<std::vector<std::wstring>*>(Data);
  if (Font->lfFaceName[0] != L'@') {  // vertical writing variants
    Faces->push_back(Font->lfFaceName);
  }
  // Nonzero keeps the enumeration going.
  return 1;
}

// A face the system lacks ("ＭＳ Ｐゴシック" under Wine) would come out in
// whatever the font mapper picks, which may have no Latin letters. Take
// instead the first installed face for the character set that has them
// (fixed-pitch first when the font asks for it); the choice is kept.
HFONT CreateFontWithFallback(LOGFONTW Record) {
  HFONT Font = CreateFontIndirectW(&Record);
  HDC DC = GetDC(nullptr);
  const bool Missing = Font != nullptr && lstrcmpiW(FaceOf(DC, Font).c_str(), Record.lfFaceName) != 0;
  if (Missing && !Covers(DC, Font, Record.lfCharSet, false)) {
    static std::map<std::wstring, std::wstring> Chosen;
    // The low two bits of this field hold the pitch, the rest the family.
    const bool WantFixed = (Record.lfPitchAndFamily & 3) == FIXED_PITCH;
    // A face "Foo" in character set 128, wanted fixed, gives "Foo/128/fixed".
    const std::wstring Key =
        std::wstring(Record.lfFaceName) + L'/' + std::to_wstring(Record.lfCharSet) + (WantFixed ? L"/fixed" : L"");
    auto Known = Chosen.find(Key);
    if (Known == Chosen.end()) {
      std::vector<std::wstring> Faces;
      LOGFONTW Query{};
      Query.lfCharSet = Record.lfCharSet;
      EnumFontFamiliesExW(DC, &Query, CollectFace, reinterpret_cast<LPARAM>(&Faces), 0);
      std::wstring Best;
      // The first pass insists on fixed pitch if the font asks for it, the second takes any pitch.
      // Without that wish both would test the same, so the loop stops after one.
      for (bool Strict : {true, false}) {
        for (const std::wstring& Face : Faces) {
          LOGFONTW Candidate = Record;
          lstrcpynW(Candidate.lfFaceName, Face.c_str(), LF_FACESIZE);
          HFONT Trial = CreateFontIndirectW(&Candidate);
          const bool Good = Trial != nullptr && Covers(DC, Trial, Record.lfCharSet, Strict && WantFixed);
          if (Trial != nullptr) {
            DeleteObject(Trial);
          }
          if (Good) {
            Best = Face;
            break;
          }
        }
        if (!Best.empty() || !WantFixed) {
          break;
        }
      }
      // An empty Best is stored too: a search that found nothing is not repeated, and the mapper's
      // font stays.
      Known = Chosen.emplace(Key, Best).first;
    }
    if (!Known->second.empty()) {
      lstrcpynW(Record.lfFaceName, Known->second.c_str(), LF_FACESIZE);
      DeleteObject(Font);
      Font = CreateFontIndirectW(&Record);
    }
  }
  ReleaseDC(nullptr, DC);
  return Font;
}

LOGFONTW FontRecord(const TFontDesc& Font) {
  LOGFONTW Record{};
  Record.lfHeight = Font.Height;
  Record.lfWeight = Font.Bold ? FW_BOLD : FW_NORMAL;
  Record.lfItalic = Font.Italic;
  Record.lfUnderline = Font.Underline;
  Record.lfStrikeOut = Font.StrikeOut;
  Record.lfCharSet = Font.Charset;
  Record.lfQuality = DEFAULT_QUALITY;
  Record.lfPitchAndFamily =
      Font.Pitch == fpVariable ? VARIABLE_PITCH : (Font.Pitch == fpFixed ? FIXED_PITCH : DEFAULT_PITCH);
  // At most 31 characters are copied; the zeroed record supplies the terminating zero.
  const std::wstring Face = Wide(Font.Name).substr(0, LF_FACESIZE - 1);
  std::copy(Face.begin(), Face.end(), Record.lfFaceName);
  return Record;
}

}  // namespace

TWin32Peer::TWin32Peer(TControl& Control) : FControl(Control) {}

TWin32Peer::~TWin32Peer() {
  if (FHandle != nullptr) {
    // The property goes first, so messages sent during DestroyWindow no longer find this peer,
    // whose derived part is already gone. Font and brush follow once no window uses them.
    RemovePropW(FHandle, PeerProperty);
    DestroyWindow(FHandle);
  }
  if (FFont != nullptr) {
    DeleteObject(FFont);
  }
  if (FBrush != nullptr) {
    DeleteObject(FBrush);
  }
}

TWin32Peer* TWin32Peer::FromHandle(HWND Window) { return static_cast<TWin32Peer*>(GetPropW(Window, PeerProperty)); }

// With the clSystemColor bit set, the low byte is an index for GetSysColor; otherwise the low 24
// bits are the colour itself, so 0x0000FF is pure red.
COLORREF TWin32Peer::ToColorRef(TColor Color) {
  if ((Color & clSystemColor) != 0) {
    return GetSysColor(static_cast<int>(Color & 0xFF));
  }
  return Color & 0xFFFFFF;
}

// Calls virtual methods, so it cannot run from the base constructor. The parent's window must
// exist already, because a child window cannot be made without one.
void TWin32Peer::Create() {
  TWindowDesc Window;
  Window.Style = WS_CHILD | WS_CLIPSIBLINGS;
  Window.ExStyle = WS_EX_NOPARENTNOTIFY;
  if (FControl.TabStop()) {
    Window.Style |= WS_TABSTOP;
  }
  Describe(Window);

  // Only a form has no parent: a top-level window, with no control ID.
  TWinControl* Parent = FControl.Parent();
  HWND ParentWindow = Parent != nullptr ? static_cast<TWin32Peer*>(Parent->Peer())->Handle() : nullptr;
  HMENU Id = Parent != nullptr ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(FControl.ControlId())) : nullptr;
  FHandle = CreateWindowExW(Window.ExStyle, Window.Class, L"", Window.Style, 0, 0, 0, 0, ParentWindow, Id,
                            GetModuleHandleW(nullptr), this);
  if (FHandle == nullptr) {
    throw Exception("ウィンドウを作成できません。");
  }
  SetPropW(FHandle, PeerProperty, this);
  WindowCreated();

  // Visibility is not in this list, as the end of Create handles it; size comes last, when font
  // and text are in place.
  for (TPeerChange What : {pcFont, pcColor, pcText, pcChecked, pcPosition, pcBounds}) {
    Apply(What);
  }
  EnableWindow(FHandle, FControl.Enabled());
  // A form shows when it is shown; its controls show with it.
  if (Parent != nullptr && FControl.Visible()) {
    ShowWindow(FHandle, SW_SHOWNA);
  }
}

// Without a window a change is simply dropped; Create reads the whole state from the control
// anyway.
void TWin32Peer::Changed(TPeerChange What) {
  if (FHandle != nullptr) {
    Apply(What);
  }
}

void TWin32Peer::Apply(TPeerChange What) {
  switch (What) {
    case pcText:
      SetWindowTextW(FHandle, Wide(FControl.Caption()).c_str());
      break;
    case pcBounds: {
      const TPixelBounds Bounds = FControl.ScaledBounds();
      SetWindowPos(FHandle, nullptr, Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case pcVisible:
      ShowWindow(FHandle, FControl.Visible() ? SW_SHOWNA : SW_HIDE);
      break;
    case pcEnabled:
      EnableWindow(FHandle, FControl.Enabled());
      break;
    case pcFont: {
      HFONT Created = CreateWindowFont();
      // The window keeps the handle and no copy, so it gets the new font before the old one is
      // deleted.
      SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Created), TRUE);
      if (FFont != nullptr) {
        DeleteObject(FFont);
      }
      FFont = Created;
      break;
    }
    case pcColor:
      if (FBrush != nullptr) {
        DeleteObject(FBrush);
      }
      FBrush = CreateSolidBrush(ToColorRef(FControl.Color()));
      InvalidateRect(FHandle, nullptr, TRUE);
      break;
    default:
      break;
  }
}

HFONT TWin32Peer::CreateFontFor(const TFontDesc& Font) { return CreateFontWithFallback(FontRecord(Font)); }

HFONT TWin32Peer::CreateWindowFont() const { return CreateFontFor(FControl.ScaledFontDesc()); }

void TWin32Peer::Repaint() {
  if (FHandle != nullptr) {
    RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void TWin32Peer::Notified(WORD) {}

LRESULT TWin32Peer::ControlColors(HDC DC) {
  SetTextColor(DC, ToColorRef(FControl.GetFont().Color()));
  SetBkColor(DC, ToColorRef(FControl.Color()));
  // The brush stays the peer's; the system only paints with it.
  return reinterpret_cast<LRESULT>(FBrush);
}

bool TWin32Peer::ChildMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  switch (Message) {
    case WM_COMMAND: {
      TWin32Peer* Child = nullptr;
      if (LParam != 0) {
        Child = FromHandle(reinterpret_cast<HWND>(LParam));
      } else if (TForm* Form = FControl.Form()) {
        // From the dialog keys (Enter for the default button): only the ID.
        if (TControl* Control = Form->FindControl(LOWORD(WParam))) {
          Child = static_cast<TWin32Peer*>(Control->Peer());
        }
      }
      if (Child != nullptr) {
        // A command from the dialog keys has a high word of 0, which is BN_CLICKED, so the button
        // sees an ordinary click.
        Child->Notified(HIWORD(WParam));
      }
      Result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      if (TWin32Peer* Child = FromHandle(reinterpret_cast<HWND>(LParam))) {
        Result = Child->ControlColors(reinterpret_cast<HDC>(WParam));
        return true;
      }
      // Not a window of this layer: false leaves the colours to default handling.
      return false;
    case WM_SETCURSOR:
      if (Screen->Cursor() == crHourGlass) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        Result = TRUE;
        return true;
      }
      return false;
    default:
      return false;
  }
}
