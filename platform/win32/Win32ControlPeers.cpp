/*
 * Carries changes both ways between controls and the standard windows that show them. Describe
 * picks the class and styles before a window exists; later changes in the control arrive in Apply,
 * which sends the fitting window message or leaves the change to the base class. In the other
 * direction Notified turns a window's notification codes into calls on the control. Text is
 * widened on its way in and narrowed on its way out, with line ends converted for multi-line
 * edits.
 */
#include "win32/Win32ControlPeers.h"

#include <commctrl.h>
#include <imm.h>
#include <richedit.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Edit controls break lines at "\r\n"; the control layer keeps "\n".
std::wstring ToMultilineText(const std::string& Text) {
  const std::wstring WideText = Wide(Text);
  std::wstring Out;
  for (std::size_t I = 0; I < WideText.size(); ++I) {
    // A line feed that already follows a carriage return is left alone, so "a\nb" and "a\r\nb"
    // both give "a\r\nb".
    if (WideText[I] == L'\n' && (I == 0 || WideText[I - 1] != L'\r')) {
      Out += L'\r';
    }
    Out += WideText[I];
  }
  return Out;
}

std::wstring ReadWindowText(HWND Window) {
  const int Length = GetWindowTextLengthW(Window);
  std::wstring Text(static_cast<std::size_t>(Length) + 1, L'\0');
  // The length reported first can exceed what is copied, so the text is cut to the count
  // GetWindowTextW returns, which leaves out the terminating null. An empty window gives an empty
  // string.
  Text.resize(static_cast<std::size_t>(GetWindowTextW(Window, Text.data(), Length + 1)));
  return Text;
}

// Rich text goes into a rich edit control through this reader.
struct TStreamSource {
  const std::string* Bytes;
  std::size_t Pos;
};

DWORD CALLBACK ReadRichText(DWORD_PTR Cookie, LPBYTE Buffer, LONG Count, LONG* Done) {
  auto* Source = reinterpret_cast<TStreamSource*>(Cookie);
  const std::size_t Left = Source->Bytes->size() - Source->Pos;
  // The control calls again until it gets zero bytes: with a 4096-byte buffer, 10000 bytes go over
  // as 4096, 4096, 1808 and then 0, which ends the stream.
  const std::size_t Take = std::min(Left, static_cast<std::size_t>(Count));
  std::copy_n(Source->Bytes->data() + Source->Pos, Take, Buffer);
  Source->Pos += Take;
  *Done = static_cast<LONG>(Take);
  return 0;
}

const wchar_t* RichEditClass() {
  // The window class exists only once its library is loaded, so the first call loads it and later
  // calls reuse the answer. The library stays loaded, since windows of the class run its code.
  static const wchar_t* Class = [] {
    if (LoadLibraryW(L"msftedit.dll") != nullptr) {
      return MSFTEDIT_CLASS;
    }
    LoadLibraryW(L"riched20.dll");
    return RICHEDIT_CLASSW;
  }();
  return Class;
}

}  // namespace

void TWin32ButtonPeer::Describe(TWindowDesc& Window) const {
  Window.Class = WC_BUTTONW;
  Window.Style |= FButton.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TWin32ButtonPeer::Apply(TPeerChange What) {
  if (What == pcDefault) {
    SendMessageW(Handle(), BM_SETSTYLE, FButton.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    return;
  }
  TWin32Peer::Apply(What);
  // A new caption or width may fit another font.
  if (What == pcText || What == pcBounds) {
    TWin32Peer::Apply(pcFont);
  }
}

// Text does not grow exactly in step with its font: a caption that would
// not fit between the button's frame and focus rectangle is set a pixel
// smaller at a time until it does.
HFONT TWin32ButtonPeer::CreateWindowFont() const {
  constexpr int SmallestHeight = 8;
  TFontDesc Desc = FButton.ScaledFontDesc();
  const std::wstring Caption = Wide(FButton.Caption());
  // The edge and two more pixels stay free on either side: a button 75 pixels wide with a 2 pixel
  // edge has 75 - 2 * 4 = 67 left for its caption.
  const int Room = FButton.ScaledBounds().Width - 2 * (GetSystemMetrics(SM_CXEDGE) + 2);
  HDC DC = GetDC(Handle());
  HFONT Made = CreateFontFor(Desc);
  // At height 8 the loop ends without measuring, so a very long caption may still be too wide in
  // the font returned.
  while (Made != nullptr && !Caption.empty() && std::abs(Desc.Height) > SmallestHeight) {
    HGDIOBJ Old = SelectObject(DC, Made);
    RECT Rect{};
    DrawTextW(DC, Caption.c_str(), static_cast<int>(Caption.size()), &Rect, DT_CALCRECT | DT_SINGLELINE);
    // A font must not be deleted while a DC has it selected, so the old one goes back first.
    SelectObject(DC, Old);
    if (Rect.right <= Room) {
      break;
    }
    DeleteObject(Made);
    // The height moves towards zero whatever its sign: -13 becomes -12, and 13 becomes 12.
    Desc.Height += Desc.Height < 0 ? 1 : -1;
    Made = CreateFontFor(Desc);
  }
  ReleaseDC(Handle(), DC);
  return Made;
}

void TWin32ButtonPeer::Notified(WORD Code) {
  if (Code == BN_CLICKED) {
    FButton.UserClick();
  }
}

void TWin32LabelPeer::Describe(TWindowDesc& Window) const {
  Window.Class = WC_STATICW;
  Window.Style |= FLabel.WordWrap() ? SS_LEFT : SS_LEFTNOWORDWRAP;
}

void TWin32LabelPeer::Apply(TPeerChange What) {
  TWin32Peer::Apply(What);
  if (What == pcText) {
    // A word-wrapped label breaks its lines anew.
    LONG_PTR Style = GetWindowLongPtrW(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
    SetWindowLongPtrW(Handle(), GWL_STYLE, Style | (FLabel.WordWrap() ? SS_LEFT : SS_LEFTNOWORDWRAP));
    FitToText();
    InvalidateRect(Handle(), nullptr, TRUE);
  } else if (What == pcFont) {
    FitToText();
  }
}

// A wrapped label keeps its width and only its height follows the text; an unwrapped one takes
// both from it. Apply calls this for pcText and pcFont but not for pcBounds, so the new bounds set
// at the end do not start another round.
void TWin32LabelPeer::FitToText() {
  if (!FLabel.AutoSize() || Font() == nullptr) {
    return;
  }
  HDC DC = GetDC(Handle());
  HGDIOBJ Old = SelectObject(DC, Font());
  const std::wstring Text = Wide(FLabel.Caption());
  RECT Rect{0, 0, FLabel.WordWrap() ? FLabel.Scaled(FLabel.Width()) : 0, 0};
  // A blank stands in for an empty caption, so that the label keeps the height of one line.
  DrawTextW(DC, Text.empty() ? L" " : Text.c_str(), -1, &Rect,
            DT_CALCRECT | (FLabel.WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(DC, Old);
  ReleaseDC(Handle(), DC);
  // The label's new size goes through the control, in design pixels, and
  // comes back to us scaled.
  FLabel.SetBounds(FLabel.Left(), FLabel.Top(), FLabel.WordWrap() ? FLabel.Width() : FLabel.Unscaled(Rect.right),
                   FLabel.Unscaled(Rect.bottom));
}

void TWin32EditPeer::DescribeEdit(TWindowDesc& Window) const {
  Window.Class = WC_EDITW;
  if (FEdit.BorderStyle() != bsNone) Window.ExStyle |= WS_EX_CLIENTEDGE;
  if (FEdit.ReadOnly()) Window.Style |= ES_READONLY;
}

void TWin32EditPeer::Describe(TWindowDesc& Window) const {
  DescribeEdit(Window);
  Window.Style |= ES_AUTOHSCROLL;
}

void TWin32EditPeer::Apply(TPeerChange What) {
  switch (What) {
    case pcText:
      // A notification caused by PutText arrives before PutText returns, so Notified sees the flag
      // and ignores it. Derived peers share this path with their own PutText.
      FPuttingText = true;
      PutText();
      FPuttingText = false;
      break;
    case pcReadOnly:
      SendMessageW(Handle(), EM_SETREADONLY, FEdit.ReadOnly(), 0);
      break;
    default:
      TWin32Peer::Apply(What);
      break;
  }
}

void TWin32EditPeer::PutText() { SetWindowTextW(Handle(), Wide(FEdit.Text()).c_str()); }

std::string TWin32EditPeer::WindowText() const {
  const std::wstring Text = ReadWindowText(Handle());
  return Narrow(Text.data(), Text.size());
}

void TWin32EditPeer::Notified(WORD Code) {
  if (Code == EN_CHANGE && !FPuttingText) {
    FEdit.TextChangedInWindow(WindowText());
  }
}

void TWin32MemoPeer::Describe(TWindowDesc& Window) const {
  DescribeEdit(Window);
  Window.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
  // A multi-line edit wraps at its window's edge unless it has this style.
  if (!FMemo.WordWrap()) Window.Style |= ES_AUTOHSCROLL;
  if (FMemo.ScrollBars() == ssVertical || FMemo.ScrollBars() == ssBoth) Window.Style |= WS_VSCROLL;
  if (FMemo.ScrollBars() == ssHorizontal || FMemo.ScrollBars() == ssBoth) Window.Style |= WS_HSCROLL;
}

void TWin32MemoPeer::WindowCreated() {
  if (FMemo.ImeMode() == imClose) {
    ImmAssociateContext(Handle(), nullptr);
  }
}

void TWin32MemoPeer::PutText() { SetWindowTextW(Handle(), ToMultilineText(FMemo.Text()).c_str()); }

std::string TWin32MemoPeer::WindowText() const {
  const std::wstring Text = ReadWindowText(Handle());
  std::wstring Lines;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    // Only a carriage return right before a line feed is dropped; a lone one stays in the text.
    if (!(Text[I] == L'\r' && I + 1 < Text.size() && Text[I + 1] == L'\n')) {
      Lines += Text[I];
    }
  }
  return Narrow(Lines.data(), Lines.size());
}

void TWin32RichEditPeer::Describe(TWindowDesc& Window) const {
  TWin32MemoPeer::Describe(Window);
  // Replaces the WC_EDITW that DescribeEdit has set, so it must come after the call above.
  Window.Class = RichEditClass();
}

void TWin32RichEditPeer::WindowCreated() {
  TWin32MemoPeer::WindowCreated();
  // A rich edit reports its changes only when asked to.
  SendMessageW(Handle(), EM_SETEVENTMASK, 0, ENM_CHANGE);
}

void TWin32RichEditPeer::Apply(TPeerChange What) {
  TWin32MemoPeer::Apply(What);
  if (What == pcColor) {
    SendMessageW(Handle(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ToColorRef(FRichEdit.Color())));
  } else if (What == pcFont && !FRichEdit.RichText().empty()) {
    // A new font (a monitor of another scale) sets all the text in it: the
    // rich text comes back with its own formatting.
    TWin32MemoPeer::Apply(pcText);
  }
}

void TWin32RichEditPeer::PutText() {
  if (FRichEdit.RichText().empty()) {
    TWin32MemoPeer::PutText();
    return;
  }
  // Source can live on the stack because SendMessageW returns only when the reading is over.
  TStreamSource Source{&FRichEdit.RichText(), 0};
  EDITSTREAM Stream{};
  Stream.dwCookie = reinterpret_cast<DWORD_PTR>(&Source);
  Stream.pfnCallback = ReadRichText;
  SendMessageW(Handle(), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&Stream));
}

void TWin32ProgressBarPeer::Describe(TWindowDesc& Window) const { Window.Class = PROGRESS_CLASSW; }

void TWin32ProgressBarPeer::Apply(TPeerChange What) {
  if (What == pcPosition) {
    // The range goes first because the bar holds a position within its current range: with 0 to
    // 100 still set, a position of 300 out of 500 would end up at 100.
    SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(FBar.Min()), FBar.Max());
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(FBar.Position()), 0);
  } else {
    TWin32Peer::Apply(What);
  }
}
