/*
 * Gives each kind of control its real window and carries state both ways between them. The
 * constructor makes the window through Create, which picks class and styles by FKind and then runs
 * the Apply methods; afterwards Changed runs the one that fits the change. Messages come in
 * through WindowProc, or GroupBoxProc for a group box; both try ContainerMessage first, which
 * passes a child's notification to that child's Notified and so to the control. FSettingText keeps
 * text set from the program from returning as typing. The peer owns the font and brush its window
 * uses.
 */
#include "platform/win32/Win32Peers.h"
#include "platform/win32/Win.h"

#include <commctrl.h>
#include <imm.h>
#include <richedit.h>

#include <map>
#include <vector>

#include "platform/Application.h"
#include "platform/Forms.h"

namespace {

// Create sets the property under this name, FromHandle looks it up and the destructor removes it.
constexpr const wchar_t* PeerProperty = L"OxPeer";

// The clSystemColor bit marks an index for GetSysColor in the low byte. Any other value is cut to
// its low 24 bits, with red lowest: 0xFF0000 is blue.
COLORREF ToColorRef(TColor Color) {
  if ((Color & clSystemColor) != 0) {
    return GetSysColor(static_cast<int>(Color & 0xFF));
  }
  return Color & 0xFFFFFF;
}

// Edit controls break lines at "\r\n"; the control layer keeps "\n".
std::wstring ToWindowText(const std::string& Text, bool Multiline) {
  // The local variable hides the function Wide, hence the leading colons.
  std::wstring Wide = ::Wide(Text);
  if (!Multiline) {
    return Wide;
  }
  std::wstring Out;
  for (std::size_t i = 0; i < Wide.size(); ++i) {
    // Only a "\n" without a "\r" before it gets one, so text that already has "\r\n" is not
    // doubled: "a\nb\r\nc" becomes "a\r\nb\r\nc".
    if (Wide[i] == L'\n' && (i == 0 || Wide[i - 1] != L'\r')) {
      Out += L'\r';
    }
    Out += Wide[i];
  }
  return Out;
}

// The way back from ToWindowText: "a\r\nb" comes out as "a\nb".
std::string FromWindowText(HWND Window, bool Multiline) {
  const int Length = GetWindowTextLengthW(Window);
  std::wstring Text(static_cast<std::size_t>(Length) + 1, L'\0');
  // One extra character gives GetWindowTextW room for the terminating zero; the resize then cuts
  // the text to what was really copied.
  Text.resize(static_cast<std::size_t>(GetWindowTextW(Window, Text.data(), Length + 1)));
  if (Multiline) {
    std::wstring Out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
      // Drops a "\r" only when "\n" follows; one standing alone is kept.
      if (!(Text[i] == L'\r' && i + 1 < Text.size() && Text[i + 1] == L'\n')) {
        Out += Text[i];
      }
    }
    Text = Out;
  }
  return Narrow(Text.data(), Text.size());
}

bool IsMultiline(TControlKind Kind) { return Kind == wkMemo || Kind == wkRichEdit; }

// Rich text goes into a rich edit control through this reader.
struct TStreamSource {
  // Borrowed, not copied: the string must live until the streaming ends.
  const std::string* Bytes;
  std::size_t Pos;
};

// The control calls this again and again until it gets 0 bytes. With 10000 bytes and a Count of
// 4096 the calls give 4096, 4096, 1808 and then 0. Pos carries the place from call to call, and
// the return value 0 means no error.
DWORD CALLBACK ReadRichText(DWORD_PTR Cookie, LPBYTE Buffer, LONG Count, LONG* Done) {
  auto* Source = reinterpret_cast<TStreamSource*>(Cookie);
  const std::size_t Left = Source->Bytes->size() - Source->Pos;
  const std::size_t Take = std::min(Left, static_cast<std::size_t>(Count));
  std::copy_n(Source->Bytes->data() + Source->Pos, Take, Buffer);
  Source->Pos += Take;
  *Done = static_cast<LONG>(Take);
  return 0;
}

const wchar_t* RichEditClass() {
  static const wchar_t* Class = [] {
    if (LoadLibraryW(L"msftedit.dll") != nullptr) {
      return MSFTEDIT_CLASS;
    }
    LoadLibraryW(L"riched20.dll");
    return RICHEDIT_CLASSW;
  }();
  return Class;
}

// Stands in front of the system's group box procedure. The box is the parent of its controls, so
// their notifications and colour requests arrive here and would be lost on the standard button.
// Whatever ContainerMessage does not handle goes on to DefSubclassProc.
LRESULT CALLBACK GroupBoxProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR,
                              DWORD_PTR Data) {
  auto* Peer = reinterpret_cast<TWin32Peer*>(Data);
  LRESULT Result = 0;
  // As in our own classes' window procedure, what a child's handler raises stops here.
  try {
    if (Peer->ContainerMessage(Message, WParam, LParam, Result)) {
      return Result;
    }
  } catch (...) {
    Application->HandleException();
    return 0;
  }
  if (Message == WM_NCDESTROY) {
    // The window is going for good, so the peer has to hear of it here; the message still
    // continues to the box's own procedure.
    Peer->HandleDestroyed();
  }
  return DefSubclassProc(Window, Message, WParam, LParam);
}

// The face the font mapper gave a font.
std::wstring FaceOf(HDC DC, HFONT Font) {
  // Selected back before returning, as a font must not be deleted while a DC holds it.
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
  // For Japanese both characters must be there: a font with kana but no "A" fails, and so does one
  // with "A" but no kana.
  const wchar_t* Sample = Charset == SHIFTJIS_CHARSET ? L"A\u3042" : L"A";
  // Filled with the missing-glyph mark, so that a failed query reads as not covered.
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
  // A zero here would end the enumeration at the first face.
  return 1;
}

// A face the system lacks ("ＭＳ Ｐゴシック" under Wine) would come out in
// whatever the font mapper picks, which may have no Latin letters. Take
// instead the first installed face for the character set that has them
// (fixed-pitch first when the font asks for it); the choice is kept.
HFONT CreateFontWithFallback(LOGFONTW Record) {
  HFONT Font = CreateFontIndirectW(&Record);
  HDC DC = GetDC(nullptr);
  // The mapper always gives some font, so a missing face shows only in the name it reports.
  // Another name alone is no reason to change: if the substitute covers the character set, it
  // stays.
  const bool Missing = Font != nullptr && lstrcmpiW(FaceOf(DC, Font).c_str(), Record.lfFaceName) != 0;
  if (Missing && !Covers(DC, Font, Record.lfCharSet, false)) {
    static std::map<std::wstring, std::wstring> Chosen;
    const bool WantFixed = (Record.lfPitchAndFamily & 3) == FIXED_PITCH;
    // Character set and pitch belong to the key, as the same face name may need a different
    // substitute for each.
    const std::wstring Key = std::wstring(Record.lfFaceName) + L'/' + std::to_wstring(Record.lfCharSet) +
                             (WantFixed ? L"/fixed" : L"");
    auto Known = Chosen.find(Key);
    if (Known == Chosen.end()) {
      std::vector<std::wstring> Faces;
      LOGFONTW Query{};
      // With the face name left empty, the enumeration covers every face that has this character
      // set.
      Query.lfCharSet = Record.lfCharSet;
      EnumFontFamiliesExW(DC, &Query, CollectFace, reinterpret_cast<LPARAM>(&Faces), 0);
      std::wstring Best;
      // Strict first, then any pitch: a fixed-pitch wish gives way only if no covering face has
      // it. Each candidate is made as a trial font and deleted again, so only its name is kept.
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
      // A search without result is stored as an empty name, which spares later calls the
      // enumeration and leaves them the mapper's font.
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

// Draws one bevel and shrinks Rect to what is inside it, so the next call draws within the first.
// From 0, 0, 100, 50 it leaves 1, 1, 99, 49; bvNone leaves it alone.
void PaintBevel(HDC DC, RECT& Rect, TBevelCut Cut) {
  if (Cut == bvNone) {
    return;
  }
  DrawEdge(DC, &Rect, Cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&Rect, -1, -1);
}

}  // namespace

// FControl and FKind are set before Create reads them. A window that cannot be made raises out of
// the constructor, so a finished peer has had its window.
TWin32Peer::TWin32Peer(TControl& Control) : FControl(Control), FKind(Control.Kind()) { Create(); }

// The window's ties to the peer are cut before DestroyWindow, because that sends messages which
// must not come back to a peer being taken down. Font and brush go last, when no window uses them.
TWin32Peer::~TWin32Peer() {
  if (FHandle != nullptr) {
    RemovePropW(FHandle, PeerProperty);
    if (FKind == wkGroupBox) {
      RemoveWindowSubclass(FHandle, GroupBoxProc, 0);
    } else if (FKind == wkForm || FKind == wkPanel || FKind == wkImage) {
      SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    }
    DestroyWindow(FHandle);
  }
  if (FFont != nullptr) {
    DeleteObject(FFont);
  }
  if (FBrush != nullptr) {
    DeleteObject(FBrush);
  }
}

TWin32Peer* TWin32Peer::FromHandle(HWND Window) {
  return static_cast<TWin32Peer*>(GetPropW(Window, PeerProperty));
}

// Collects class and styles, makes the window hidden and without size, then fills in the control's
// state. The parent's peer must have its window by now, as a child window needs it.
void TWin32Peer::Create() {
  const TControlKind Kind = FKind;
  const wchar_t* Class = L"";
  DWORD Style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD ExStyle = WS_EX_NOPARENTNOTIFY;
  if (FControl.TabStop()) {
    Style |= WS_TABSTOP;
  }
  switch (Kind) {
    case wkForm: {
      const auto& Form = static_cast<TForm&>(FControl);
      Class = FormClassName;
      // Assigned, not added: this drops WS_CHILD and the tab stop, since a form is a top-level
      // window.
      Style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
      ExStyle = WS_EX_CONTROLPARENT;
      // The minimise and maximise boxes appear only together with the system menu.
      if (Form.BorderIcons() & biSystemMenu) Style |= WS_SYSMENU;
      if (Form.BorderIcons() & biMinimize) Style |= WS_MINIMIZEBOX;
      if (Form.BorderIcons() & biMaximize) Style |= WS_MAXIMIZEBOX;
      if (Form.BorderStyle() == bsSizeable) Style |= WS_THICKFRAME;
      if (Form.BorderStyle() == bsDialog) ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    }
    case wkPanel:
      Class = PanelClassName;
      // Clipping keeps the panel's own painting off its children, and WS_EX_CONTROLPARENT lets the
      // Tab key go into them.
      Style |= WS_CLIPCHILDREN;
      ExStyle |= WS_EX_CONTROLPARENT;
      break;
    case wkImage:
      Class = ImageClassName;
      break;
    case wkGroupBox:
      Class = WC_BUTTONW;
      Style |= BS_GROUPBOX;
      ExStyle |= WS_EX_CONTROLPARENT;
      break;
    case wkButton:
      Class = WC_BUTTONW;
      Style |= static_cast<const TButton&>(FControl).Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    case wkCheckBox:
      Class = WC_BUTTONW;
      // Not the automatic style, here and for radio buttons: the window does not change its mark
      // by itself. A click goes to UserClick, and the mark follows the control through
      // ApplyChecked.
      Style |= BS_CHECKBOX;
      break;
    case wkRadioButton:
      Class = WC_BUTTONW;
      Style |= BS_RADIOBUTTON;
      break;
    case wkLabel:
      Class = WC_STATICW;
      Style |= static_cast<const TLabel&>(FControl).WordWrap() ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
    case wkEdit:
    case wkMemo:
    case wkRichEdit: {
      const auto& Edit = static_cast<const TCustomEdit&>(FControl);
      Class = Kind == wkEdit ? WC_EDITW : (Kind == wkMemo ? WC_EDITW : RichEditClass());
      if (Edit.BorderStyle() != bsNone) ExStyle |= WS_EX_CLIENTEDGE;
      if (Edit.ReadOnly()) Style |= ES_READONLY;
      if (Kind == wkEdit) {
        Style |= ES_AUTOHSCROLL;
      } else {
        // Reached for memos and rich edits alike, so both kinds have to be TMemo objects for this
        // unchecked cast.
        const auto& Memo = static_cast<const TMemo&>(FControl);
        // ES_NOHIDESEL keeps the selection visible when the focus is elsewhere.
        Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
        // In a multiline edit, horizontal scrolling is what turns word wrap off.
        if (!Memo.WordWrap()) Style |= ES_AUTOHSCROLL;
        if (Memo.ScrollBars() == ssVertical || Memo.ScrollBars() == ssBoth) Style |= WS_VSCROLL;
        if (Memo.ScrollBars() == ssHorizontal || Memo.ScrollBars() == ssBoth) Style |= WS_HSCROLL;
      }
      break;
    }
    case wkProgressBar:
      Class = PROGRESS_CLASSW;
      break;
  }

  HWND ParentWindow = nullptr;
  if (FControl.Parent() != nullptr) {
    ParentWindow = static_cast<TWin32Peer*>(FControl.Parent()->Peer())->Handle();
  }
  // The ID by which ContainerMessage finds a control when a command brings no window handle.
  HMENU Id = Kind == wkForm ? nullptr : reinterpret_cast<HMENU>(static_cast<INT_PTR>(FControl.ControlId()));
  FHandle = CreateWindowExW(ExStyle, Class, L"", Style, 0, 0, 0, 0, ParentWindow, Id, GetModuleHandleW(nullptr),
                            this);
  if (FHandle == nullptr) {
    throw Exception("ウィンドウを作成できません。");
  }
  // Set only after creation, so FromHandle does not find the peer for messages sent during
  // CreateWindowExW.
  SetPropW(FHandle, PeerProperty, this);
  if (Kind == wkGroupBox) {
    // Procedure and ID 0 together name the subclass; the destructor has to pass the same pair to
    // remove it.
    SetWindowSubclass(FHandle, GroupBoxProc, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  if (Kind == wkMemo && static_cast<const TMemo&>(FControl).ImeMode() == imClose) {
    // Without an input context the input method stays off in this window.
    ImmAssociateContext(FHandle, nullptr);
  }
  if (Kind == wkRichEdit) {
    // A rich edit sends no EN_CHANGE until asked to, and without it Notified would never learn of
    // typing.
    SendMessageW(FHandle, EM_SETEVENTMASK, 0, ENM_CHANGE);
  }

  // The font comes before the text, because an automatic label is measured with FFont. The bounds
  // come after both, when the label has its fitted size.
  ApplyFont();
  ApplyColor();
  ApplyText();
  ApplyChecked();
  ApplyPosition();
  ApplyBounds();
  if (Kind == wkForm && static_cast<TForm&>(FControl).Position() == poScreenCenter) {
    RECT Window;
    GetWindowRect(FHandle, &Window);
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    const int Width = Window.right - Window.left;
    const int Height = Window.bottom - Window.top;
    // Needs the outer size that ApplyBounds has just set. A window of 800 by 600 in a work area of
    // 1920 by 1040 goes to 560, 220.
    SetWindowPos(FHandle, nullptr, Work.left + (Work.right - Work.left - Width) / 2,
                 Work.top + (Work.bottom - Work.top - Height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  EnableWindow(FHandle, FControl.Enabled());
  // A form stays hidden until pcVisible arrives.
  if (Kind != wkForm && FControl.Visible()) {
    ShowWindow(FHandle, SW_SHOWNA);
  }
}

// Does nothing once the window has gone, so the control may go on changing. The casts below rely
// on a control reporting only changes that suit its kind.
void TWin32Peer::Changed(TPeerChange What) {
  if (FHandle == nullptr) {
    return;
  }
  switch (What) {
    case pcText: ApplyText(); break;
    case pcBounds: ApplyBounds(); break;
    case pcVisible:
      // Showing a form activates it; a control is shown without taking the activation away.
      ShowWindow(FHandle, FControl.Visible() ? (FKind == wkForm ? SW_SHOWNORMAL : SW_SHOWNA) : SW_HIDE);
      if (FKind == wkForm && FControl.Visible()) {
        SetForegroundWindow(FHandle);
        // Paints now instead of when the message queue runs empty.
        UpdateWindow(FHandle);
      }
      break;
    case pcEnabled: EnableWindow(FHandle, FControl.Enabled()); break;
    case pcChecked: ApplyChecked(); break;
    case pcDefault:
      SendMessageW(FHandle, BM_SETSTYLE,
                   static_cast<const TButton&>(FControl).Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
      break;
    case pcFont: ApplyFont(); break;
    case pcColor: ApplyColor(); break;
    case pcPosition: ApplyPosition(); break;
    // The new picture is read from the control at the next WM_PAINT.
    case pcPicture: InvalidateRect(FHandle, nullptr, TRUE); break;
    case pcReadOnly:
      SendMessageW(FHandle, EM_SETREADONLY, static_cast<const TCustomEdit&>(FControl).ReadOnly(), 0);
      break;
  }
}

void TWin32Peer::Repaint() {
  if (FHandle != nullptr) {
    RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void TWin32Peer::ApplyText() {
  const TControlKind Kind = FKind;
  // Setting the text can make an edit send EN_CHANGE before the call returns. The flag lets
  // Notified tell that from the user's typing.
  FSettingText = true;
  // Rich text goes before the caption; without it a rich edit takes the plain caption like the
  // other kinds.
  if (Kind == wkRichEdit && !static_cast<const TRichEdit&>(FControl).RichText().empty()) {
    // A local is enough, since SendMessageW returns only when the streaming is over.
    TStreamSource Source{&static_cast<const TRichEdit&>(FControl).RichText(), 0};
    EDITSTREAM Stream{};
    Stream.dwCookie = reinterpret_cast<DWORD_PTR>(&Source);
    Stream.pfnCallback = ReadRichText;
    SendMessageW(FHandle, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&Stream));
  } else {
    SetWindowTextW(FHandle, ToWindowText(FControl.Caption(), IsMultiline(Kind)).c_str());
  }
  FSettingText = false;
  if (Kind == wkLabel) {
    // A word-wrapped label breaks its lines anew.
    const bool Wrap = static_cast<const TLabel&>(FControl).WordWrap();
    // The alignment type is a number in the low style bits, not separate flags, so the old value
    // is cleared before the new one goes in.
    LONG_PTR Style = GetWindowLongPtrW(FHandle, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
    SetWindowLongPtrW(FHandle, GWL_STYLE, Style | (Wrap ? SS_LEFT : SS_LEFTNOWORDWRAP));
    FitLabelToText();
    InvalidateRect(FHandle, nullptr, TRUE);
  }
}

// A form's size is that of its client area, so the frame and caption its present styles need are
// added, and its position is left alone. Other controls are placed in their parent's client area.
void TWin32Peer::ApplyBounds() {
  if (FKind == wkForm) {
    const auto& Form = static_cast<const TForm&>(FControl);
    RECT Rect{0, 0, Form.ClientWidth(), Form.ClientHeight()};
    AdjustWindowRectEx(&Rect, static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE)));
    SetWindowPos(FHandle, nullptr, 0, 0, Rect.right - Rect.left, Rect.bottom - Rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  SetWindowPos(FHandle, nullptr, FControl.Left(), FControl.Top(), FControl.Width(), FControl.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives an automatic label the size of its text. It needs FFont, so it does nothing before the
// first ApplyFont. ApplyBounds does not call back here, which is why the change of size does not
// go round in circles.
void TWin32Peer::FitLabelToText() {
  const auto& Label = static_cast<const TLabel&>(FControl);
  if (!Label.AutoSize() || FFont == nullptr) {
    return;
  }
  HDC DC = GetDC(FHandle);
  HGDIOBJ Old = SelectObject(DC, FFont);
  const std::wstring Text = Wide(Label.Caption());
  // A wrapped label keeps its width and only grows or shrinks in height: at width 100, three lines
  // of 12 pixels give 100 by 36. Otherwise the width follows the text too.
  RECT Rect{0, 0, Label.WordWrap() ? Label.Width() : 0, 0};
  // DT_CALCRECT measures and draws nothing. An empty caption is measured as a space, so the label
  // keeps the height of one line.
  DrawTextW(DC, Text.empty() ? L" " : Text.c_str(), -1, &Rect,
            DT_CALCRECT | (Label.WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(DC, Old);
  ReleaseDC(FHandle, DC);
  // The label's new size goes through the control, which tells us again.
  const_cast<TLabel&>(Label).SetBounds(Label.Left(), Label.Top(), Label.WordWrap() ? Label.Width() : Rect.right,
                                       Rect.bottom);
}

void TWin32Peer::ApplyFont() {
  const TFont& Font = FControl.GetFont();
  LOGFONTW Record{};
  Record.lfHeight = Font.Height();
  Record.lfWeight = Font.IsBold() ? FW_BOLD : FW_NORMAL;
  Record.lfItalic = (Font.Style() & fsItalic) != 0;
  Record.lfUnderline = (Font.Style() & fsUnderline) != 0;
  Record.lfStrikeOut = (Font.Style() & fsStrikeOut) != 0;
  Record.lfCharSet = Font.Charset();
  Record.lfQuality = DEFAULT_QUALITY;
  Record.lfPitchAndFamily =
      Font.Pitch() == fpVariable ? VARIABLE_PITCH : (Font.Pitch() == fpFixed ? FIXED_PITCH : DEFAULT_PITCH);
  // Cut to 31 characters, which leaves the last place of the zeroed record as terminator.
  const std::wstring Face = Wide(Font.Name()).substr(0, LF_FACESIZE - 1);
  std::copy(Face.begin(), Face.end(), Record.lfFaceName);
  HFONT Created = CreateFontWithFallback(Record);
  // WM_SETFONT hands over the handle, not a copy, so the old font is deleted only after the window
  // has the new one.
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Created), TRUE);
  if (FFont != nullptr) {
    DeleteObject(FFont);
  }
  FFont = Created;
  if (FKind == wkLabel) {
    // The same text takes another size in another font.
    FitLabelToText();
  }
}

void TWin32Peer::ApplyColor() {
  if (FBrush != nullptr) {
    DeleteObject(FBrush);
  }
  FBrush = CreateSolidBrush(ToColorRef(FControl.Color()));
  if (FKind == wkRichEdit) {
    // A rich edit does not ask its parent for colours, so ControlColors never reaches it and its
    // background is set directly.
    SendMessageW(FHandle, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ToColorRef(FControl.Color())));
  }
  InvalidateRect(FHandle, nullptr, TRUE);
}

// Kinds without a mark leave early, so Create can call this for all of them. BM_SETCHECK sends no
// BN_CLICKED, so showing the state does not come back as a click.
void TWin32Peer::ApplyChecked() {
  bool Checked = false;
  if (FKind == wkCheckBox) {
    Checked = static_cast<const TCheckBox&>(FControl).Checked();
  } else if (FKind == wkRadioButton) {
    Checked = static_cast<const TRadioButton&>(FControl).Checked();
  } else {
    return;
  }
  SendMessageW(FHandle, BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TWin32Peer::ApplyPosition() {
  if (FKind != wkProgressBar) {
    return;
  }
  const auto& Bar = static_cast<const TProgressBar&>(FControl);
  // Range before position, since the bar cuts a position to its range: with the initial 0 to 100,
  // a position of 150 out of 200 would end up at 100.
  SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(Bar.Min()), Bar.Max());
  SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(Bar.Position()), 0);
}

// Turns a notification code into the control's own call. The same number means different things to
// a button and to an edit, so the kind is looked at first.
void TWin32Peer::Notified(WORD Code) {
  switch (FKind) {
    case wkButton:
      if (Code == BN_CLICKED) static_cast<TButton&>(FControl).UserClick();
      break;
    case wkCheckBox:
      if (Code == BN_CLICKED) static_cast<TCheckBox&>(FControl).UserClick();
      break;
    case wkRadioButton:
      if (Code == BN_CLICKED) static_cast<TRadioButton&>(FControl).UserClick();
      break;
    case wkEdit:
    case wkMemo:
    case wkRichEdit:
      if (Code == EN_CHANGE && !FSettingText) {
        // The notification carries no text, so the whole of it is read back from the window.
        static_cast<TCustomEdit&>(FControl).TextChangedInWindow(FromWindowText(FHandle, IsMultiline(FKind)));
      }
      break;
    default:
      break;
  }
}

LRESULT TWin32Peer::ControlColors(HDC DC) {
  SetTextColor(DC, ToColorRef(FControl.GetFont().Color()));
  SetBkColor(DC, ToColorRef(FControl.Color()));
  // Lent to the system for painting; it stays the peer's and must last until ApplyColor replaces
  // it.
  return reinterpret_cast<LRESULT>(FBrush);
}

// What any parent window does for its children, shared by our own classes and the group box. False
// means the caller goes on with its own handling.
bool TWin32Peer::ContainerMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  switch (Message) {
    case WM_COMMAND: {
      TWin32Peer* Child = nullptr;
      // A control sends its window handle along, and its peer is found directly.
      if (LParam != 0) {
        Child = FromHandle(reinterpret_cast<HWND>(LParam));
      } else if (TForm* Form = FControl.Form()) {
        // From the dialog keys (Enter for the default button): only the ID.
        if (TControl* Control = Form->FindControl(LOWORD(WParam))) {
          Child = static_cast<TWin32Peer*>(Control->Peer());
        }
      }
      if (Child != nullptr) {
        // For the dialog keys the high word is 0, the value of BN_CLICKED, so Enter works like a
        // click on the button.
        Child->Notified(HIWORD(WParam));
      }
      Result = 0;
      // Counts as handled even if no child was found.
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      if (TWin32Peer* Child = FromHandle(reinterpret_cast<HWND>(LParam))) {
        Result = Child->ControlColors(reinterpret_cast<HDC>(WParam));
        return true;
      }
      return false;
    case WM_SETCURSOR:
      if (Screen->Cursor() == crHourGlass) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // TRUE stops the system from setting another cursor after the hourglass.
        Result = TRUE;
        return true;
      }
      return false;
    case WM_ERASEBKGND:
      // A group box paints through the system, so its background is filled here in the control's
      // colour. Our own classes fill theirs in PaintOwnWindow.
      if (FKind == wkGroupBox) {
        RECT Rect;
        GetClientRect(FHandle, &Rect);
        FillRect(reinterpret_cast<HDC>(WParam), &Rect, FBrush);
        Result = 1;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Fills the window, then draws the bevels or picture over it. BeginPaint and EndPaint must run
// even with nothing to draw, or the area stays invalid and WM_PAINT keeps coming.
void TWin32Peer::PaintOwnWindow() {
  PAINTSTRUCT Paint;
  HDC DC = BeginPaint(FHandle, &Paint);
  RECT Rect;
  GetClientRect(FHandle, &Rect);
  FillRect(DC, &Rect, FBrush);
  if (FKind == wkPanel) {
    const auto& Panel = static_cast<const TPanel&>(FControl);
    // Outer before inner, because each bevel narrows Rect for the next.
    PaintBevel(DC, Rect, Panel.BevelOuter());
    PaintBevel(DC, Rect, Panel.BevelInner());
  } else if (FKind == wkImage) {
    const TGraphic& Picture = static_cast<TImage&>(FControl).GetPicture().Graphic();
    if (!Picture.Empty()) {
      BITMAPINFO Info{};
      Info.bmiHeader.biSize = sizeof Info.bmiHeader;
      Info.bmiHeader.biWidth = Picture.Width();
      Info.bmiHeader.biHeight = -Picture.Height();  // rows top-down
      Info.bmiHeader.biPlanes = 1;
      // With 4 bytes a pixel, rows need no padding: 3 pixels take 12 bytes. Pixels() must hold
      // width times height such pixels.
      Info.bmiHeader.biBitCount = 32;
      Info.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(DC, 0, 0, static_cast<DWORD>(Picture.Width()), static_cast<DWORD>(Picture.Height()), 0, 0,
                        0, static_cast<UINT>(Picture.Height()), Picture.Pixels().data(), &Info, DIB_RGB_COLORS);
    }
  }
  EndPaint(FHandle, &Paint);
}

// Handles messages in steps: those about children first, then painting and the window's end, then
// what only a form knows. The rest gets the system's default.
LRESULT TWin32Peer::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  LRESULT Result = 0;
  if (ContainerMessage(Message, WParam, LParam, Result)) {
    return Result;
  }
  switch (Message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole window
    case WM_PAINT:
      PaintOwnWindow();
      return 0;
    case WM_NCDESTROY:
      // Cleared so that later changes are ignored and the destructor does not destroy the window a
      // second time.
      FHandle = nullptr;
      return DefWindowProcW(Window, Message, WParam, LParam);
    default:
      break;
  }
  if (FKind == wkForm) {
    auto& Form = static_cast<TForm&>(FControl);
    switch (Message) {
      case WM_CLOSE:
        // Not passed on, since the default handling would destroy the window at once; the form
        // decides what closing means.
        Form.Close();
        return 0;
      case WM_QUERYENDSESSION:
      case WM_ENDSESSION: {
        TMessage Session;
        Session.WParam = WParam;
        Session.LParam = LParam;
        if (Message == WM_QUERYENDSESSION) {
          Form.WMQueryEndSession(Session);
        } else {
          Form.WMEndSession(Session);
        }
        // The form's answer goes back to the system; for WM_QUERYENDSESSION a zero refuses the end
        // of the session.
        return Session.Result;
      }
      // The dialog keys ask which button Enter stands for. The ID given here returns as a
      // WM_COMMAND, which ContainerMessage resolves through FindControl; 0 means there is no
      // default button.
      case DM_GETDEFID:
        if (TButton* Default = Form.DefaultButton()) {
          return MAKELRESULT(Default->ControlId(), DC_HASDEFID);
        }
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}
