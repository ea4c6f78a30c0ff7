/*
 * Keeps the state of the controls apart from the native peers that show it. A setter stores its
 * value and then calls Changed, which tells the peer if there is one, so properties can be set
 * before CreatePeers and outlive DestroyPeers. Font and colour changes run down from a container
 * to the children that still follow their parent. What the user does arrives through the UserClick
 * methods, UserSetText and TextChangedInWindow, which update the state before the event handler
 * runs. A container deletes its children, and each child takes itself off the parent's list.
 */
#include "Controls.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Forms.h"
#include "RichText.h"
#include "Streams.h"
#include "os/Gui.h"
#include "os/System.h"

TControl::TControl(TWinControl* AParent) : TControl(AParent, AParent) {}

TControl::TControl(TComponent* AOwner, TWinControl* AParent) : TComponent(AOwner), FParent(AParent) {
  if (FParent != nullptr) {
    FParent->FControls.push_back(this);
    if (TForm* OnForm = FParent->Form()) {
      FControlId = OnForm->FNextControlId++;
    }
    FFont.Assign(FParent->FFont);
  }
  // Set only after the parent's font has been copied; FontChanged would otherwise take that copy
  // for a font of the control's own and clear FParentFont.
  FFont.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  FPeer.reset();
  if (FParent != nullptr) {
    auto& Siblings = FParent->FControls;
    Siblings.erase(std::find(Siblings.begin(), Siblings.end(), this));
  }
}

TForm* TControl::Form() { return const_cast<TForm*>(std::as_const(*this).Form()); }

// Climbs to the topmost parent; null when that is not a form, in which case CurrentPPI falls back
// to DesignPPI.
const TForm* TControl::Form() const {
  const TControl* Top = this;
  while (Top->FParent != nullptr) {
    Top = Top->FParent;
  }
  return dynamic_cast<const TForm*>(Top);
}

int ScaleToPPI(int Value, int PPI) {
  const std::int64_t Product = std::int64_t{Value} * PPI;
  const std::int64_t Half = DesignPPI / 2;
  // Rounds to the nearest pixel, halves away from zero. Negative values are negated first, so
  // -Value scales to exactly the opposite of Value.
  return static_cast<int>(Product >= 0 ? (Product + Half) / DesignPPI : -((-Product + Half) / DesignPPI));
}

int TControl::CurrentPPI() const {
  const TForm* OnForm = Form();
  return OnForm != nullptr ? OnForm->CurrentPPI() : DesignPPI;
}

int TControl::Unscaled(int Pixels) const {
  const int PPI = CurrentPPI();
  // Rounds up for sizes of 0 or more, so that scaling the result again gives at least Pixels.
  return static_cast<int>((std::int64_t{Pixels} * DesignPPI + PPI - 1) / PPI);
}

TPixelBounds TControl::ScaledBounds() const { return {Scaled(FLeft), Scaled(FTop), Scaled(FWidth), Scaled(FHeight)}; }

TFontDesc TControl::ScaledFontDesc() const {
  TFontDesc Desc = FFont.Desc();
  Desc.Height = Scaled(Desc.Height);
  return Desc;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (FLeft == ALeft && FTop == ATop && FWidth == AWidth && FHeight == AHeight) {
    return;
  }
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(pcBounds);
}

void TControl::SetVisible(bool Value) {
  if (FVisible != Value) {
    FVisible = Value;
    Changed(pcVisible);
  }
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled != Value) {
    FEnabled = Value;
    Changed(pcEnabled);
  }
}

bool TControl::Showing() const {
  for (const TControl* C = this; C != nullptr; C = C->FParent) {
    if (!C->FVisible) {
      return false;
    }
  }
  return true;
}

bool TControl::AcceptsInput() const {
  for (const TControl* C = this; C != nullptr; C = C->FParent) {
    if (!C->FVisible || !C->FEnabled) {
      return false;
    }
  }
  return true;
}

void TControl::SetCaption(const std::string& Value) {
  if (FText != Value) {
    FText = Value;
    Changed(pcText);
  }
}

// True copies the parent's font at once; false keeps the present font and only stops following.
void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value && FParent != nullptr) {
    ParentFontChanged();
  }
}

void TControl::ParentFontChanged() {
  // The flag tells FontChanged that this change comes from the parent, so the control goes on
  // following it.
  FFollowingParent = true;
  FFont.Assign(FParent->FFont);
  FFollowingParent = false;
}

void TControl::FontChanged() {
  if (!FFollowingParent) {
    FParentFont = false;
  }
  Changed(pcFont);
  if (auto* Container = dynamic_cast<TWinControl*>(this)) {
    for (TControl* Child : Container->FControls) {
      if (Child->FParentFont) {
        // The child's Assign fires its own OnChange, which runs FontChanged there and so carries
        // the font further down.
        Child->ParentFontChanged();
      }
    }
  }
}

// Unlike the font, a parent's colour is not copied but looked up at each call. ColorChanged
// therefore only has to notify the peers of the children that follow.
TColor TControl::Color() const {
  if (FParentColor && FParent != nullptr) {
    return FParent->Color();
  }
  return FColor;
}

void TControl::SetColor(TColor Value) {
  FColor = Value;
  FParentColor = false;
  ColorChanged();
}

void TControl::ColorChanged() {
  Changed(pcColor);
  if (auto* Container = dynamic_cast<TWinControl*>(this)) {
    for (TControl* Child : Container->FControls) {
      if (Child->FParentColor) {
        Child->ColorChanged();
      }
    }
  }
}

void TControl::Repaint() {
  if (FPeer) {
    FPeer->Repaint();
  }
}

void TControl::Changed(TPeerChange What) {
  if (FPeer) {
    FPeer->Changed(What);
  }
}

void TControl::NotifyClick() {
  if (OnClick) {
    OnClick(this);
  }
}

void TControl::CreatePeers() {
  // An existing peer is kept, so a repeated call makes peers only for the controls that lack one.
  if (!FPeer) {
    FPeer = os::CreateControlPeer(*this);
  }
}

TWinControl::TWinControl(TWinControl* AParent) : TWinControl(AParent, AParent) {}

TWinControl::TWinControl(TComponent* AOwner, TWinControl* AParent) : TControl(AOwner, AParent) {}

TWinControl::~TWinControl() {
  // Children go first, while the window they live in still exists.
  while (!FControls.empty()) {
    // The child's destructor removes it from FControls, which is what ends this loop.
    delete FControls.back();
  }
}

// Takes down peers children first, the reverse of CreatePeers; the controls stay and can be given
// new peers.
void TWinControl::DestroyPeers() {
  for (TControl* Child : FControls) {
    if (auto* Inner = dynamic_cast<TWinControl*>(Child)) {
      Inner->DestroyPeers();
    } else {
      Child->FPeer.reset();
    }
  }
  FPeer.reset();
}

void TWinControl::CreatePeers() {
  TControl::CreatePeers();
  for (TControl* Child : FControls) {
    Child->CreatePeers();
  }
}

TPanel::TPanel(TWinControl* AParent) : TWinControl(AParent) {}

void TPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Changed(pcColor);
}

void TPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  Changed(pcColor);
}

TGroupBox::TGroupBox(TWinControl* AParent) : TWinControl(AParent) { SetParentColor(true); }

TButton::TButton(TWinControl* AParent) : TControl(AParent) { SetTabStop(true); }

void TButton::SetDefault(bool Value) {
  if (FDefault != Value) {
    FDefault = Value;
    Changed(pcDefault);
  }
}

bool TButton::UserClick() {
  if (!AcceptsInput()) {
    return false;
  }
  NotifyClick();
  return true;
}

TCheckBox::TCheckBox(TWinControl* AParent) : TControl(AParent) {
  SetTabStop(true);
  SetParentColor(true);
}

void TCheckBox::SetChecked(bool Value) {
  if (FChecked != Value) {
    FChecked = Value;
    Changed(pcChecked);
  }
}

bool TCheckBox::UserClick() {
  if (!AcceptsInput()) {
    return false;
  }
  // The state flips before OnClick, so the handler reads the new value. SetChecked called by the
  // program raises no OnClick.
  SetChecked(!FChecked);
  NotifyClick();
  return true;
}

TRadioButton::TRadioButton(TWinControl* AParent) : TControl(AParent) {
  SetTabStop(true);
  SetParentColor(true);
}

void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) {
    return;
  }
  FChecked = Value;
  Changed(pcChecked);
  if (Value) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* Other = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (Other != nullptr && Other != this) {
        // Passing false only clears the sibling and returns without visiting others, so the
        // recursion stops there. With A checked, checking B sets B, then clears A.
        Other->SetChecked(false);
      }
    }
  }
}

bool TRadioButton::UserClick() {
  if (!AcceptsInput()) {
    return false;
  }
  SetChecked(true);
  NotifyClick();
  return true;
}

TLabel::TLabel(TWinControl* AParent) : TControl(AParent) { SetParentColor(true); }

void TLabel::SetWordWrap(bool Value) {
  if (FWordWrap != Value) {
    FWordWrap = Value;
    Changed(pcText);
  }
}

TCustomEdit::TCustomEdit(TWinControl* AParent) : TControl(AParent) {
  SetTabStop(true);
  SetColor(clWindow);
}

void TCustomEdit::SetText(const std::string& Value) {
  // Comes before the comparison, so it runs even when Value equals the present text; OnChange
  // needs a real difference.
  PlainTextSet();
  if (Value != Text()) {
    SetCaption(Value);
    NotifyChange();
  }
}

void TCustomEdit::SetReadOnly(bool Value) {
  if (FReadOnly != Value) {
    FReadOnly = Value;
    Changed(pcReadOnly);
  }
}

// Read-only stops the user here, while the program can still call SetText.
bool TCustomEdit::UserSetText(const std::string& Value) {
  if (!AcceptsInput() || FReadOnly) {
    return false;
  }
  SetText(Value);
  return true;
}

void TCustomEdit::TextChangedInWindow(const std::string& Value) {
  if (Value != Text()) {
    PlainTextSet();
    // The window already shows this text, so it is stored without sending pcText back to the peer.
    StoreText(Value);
    NotifyChange();
  }
}

void TCustomEdit::NotifyChange() {
  if (OnChange) {
    OnChange(this);
  }
}

TEdit::TEdit(TWinControl* AParent) : TCustomEdit(AParent) {}

TMemo::TMemo(TWinControl* AParent) : TCustomEdit(AParent) {}

TRichEdit::TRichEdit(TWinControl* AParent) : TMemo(AParent) {}

// Reads from the stream's position to its end. Reading and converting come before any member
// changes, so an exception there leaves the old content. OnChange fires even when the text is the
// same.
void TRichEdit::LoadFromStream(TStream& Stream) {
  std::string Bytes;
  const std::int64_t Remaining = Stream.Size() - Stream.Position();
  if (Remaining > 0) {
    Bytes.resize(static_cast<std::size_t>(Remaining));
    Stream.ReadBuffer(Bytes.data(), Remaining);
  }
  const bool Rich = IsRichText(Bytes);
  const std::string Plain = Rich ? RichTextToPlainText(Bytes) : os::Cp932ToUtf8(Bytes);
  FRichText = Rich ? Bytes : std::string();
  StoreText(Plain);
  Changed(pcText);
  NotifyChange();
}

TProgressBar::TProgressBar(TWinControl* AParent) : TControl(AParent) {}

void TProgressBar::SetRange(int AMin, int AMax) {
  FMin = AMin;
  // Keeps FMin <= FMax, which std::clamp requires: SetRange(10, 5) gives the range 10..10 and
  // position 10.
  FMax = std::max(AMin, AMax);
  FPosition = std::clamp(FPosition, FMin, FMax);
  Changed(pcPosition);
}

void TProgressBar::SetPosition(int Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (FPosition != Value) {
    FPosition = Value;
    Changed(pcPosition);
  }
}

TImage::TImage(TWinControl* AParent) : TControl(AParent) {
  SetParentColor(true);
  // Changes made directly to the picture reach the peer this way, without a setter.
  FPicture.OnChange = [this] { Changed(pcPicture); };
}
