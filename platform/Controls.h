#pragma once
// The standard controls of a form.
//
// A control keeps its whole state here (caption or text, place and size,
// visible, enabled, checked, font, colour), so the logic of a form works and
// can be tested the same way on every backend. Once its form is shown, each
// control also has a peer made by the backend (platform/os/Gui.h): on
// Windows a real child window that mirrors the state; on sim none, and a test
// works the controls through platform/sim/SimGui.h.
//
// A control is made with new, with its parent, which owns it and shows it
// inside its client area: `auto* Ok = new TButton(ButtonPanel);`. Its
// window is made when the form is shown (a control made later gets it at
// the form's next Show); settings that shape a window, such as a memo's
// scroll bars or an edit's border, are read then.
// What the user does reaches the control through its User... members (called
// by the backend for real input and by sim tests); they ignore a control the
// user could not reach because it or one of its parents is hidden or disabled.
//
// Places, sizes and font heights are the numbers of the form's design, at
// DesignPPI pixels per inch. The backend tells the form the pixels per inch
// of the monitor its window is on (TForm::ScaleForPPI), and each peer shows
// its control at the Scaled... values below, so the logic of a form never
// deals with the monitor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Component.h"
#include "Graphics.h"

class TControl;
class TWinControl;
class TForm;
class TButton;

using TNotifyEvent = std::function<void(TComponent* Sender)>;

// The kinds of control the backends know how to show.
enum TControlKind {
  wkForm,
  wkPanel,
  wkButton,
  wkMemo,
  wkRichEdit,
  wkCheckBox,
  wkRadioButton,
  wkLabel,
  wkGroupBox,
  wkEdit,
  wkProgressBar,
  wkImage,
};

// What changed on a control, for its peer to show.
enum TPeerChange {
  pcText,    // caption or text
  pcBounds,  // place or size
  pcVisible,
  pcEnabled,
  pcChecked,
  pcDefault,  // a button became or stopped being the default button
  pcFont,
  pcColor,
  pcPosition,  // a progress bar's range or position
  pcPicture,
  pcReadOnly,
};

// The backend's side of one control. It reads the control's state when it
// is told what changed.
class TControlPeer {
public:
  virtual ~TControlPeer() = default;
  virtual void Changed(TPeerChange What) = 0;
  // Paints the control and its children now, without waiting for the queue.
  virtual void Repaint() = 0;
};

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

// The pixels per inch a form's numbers are designed for.
constexpr int DesignPPI = 96;
// A design length (or a negative font height) in pixels at PPI, to the
// nearest pixel; halves go away from zero, as Windows' MulDiv rounds them.
int ScaleToPPI(int Value, int PPI);

// A place and size in pixels.
struct TPixelBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TPixelBounds&) const = default;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TImeMode { imDontCare, imClose };

class TControl : public TComponent {
public:
  explicit TControl(TWinControl* AParent);
  ~TControl() override;

  virtual TControlKind Kind() const = 0;

  TWinControl* Parent() const { return FParent; }
  // The form the control is on; a form's own is itself.
  TForm* Form();
  const TForm* Form() const;
  // The number that identifies the control on its form: by default the
  // order in which the form's controls are made, 1001 for the first, 1002
  // for the next. Windows uses it as the child window's ID, so a driver
  // program can find each control. A form whose IDs a driver names sets
  // them itself, each one unique on the form, before the form is shown (the
  // window keeps the ID it was made with).
  int ControlId() const { return FControlId; }
  void SetControlId(int Value) { FControlId = Value; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Place relative to the parent's client area, and size, in design pixels.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  // The pixels per inch the control's form is shown at (DesignPPI for a
  // control on no form).
  int CurrentPPI() const;
  // A design length in pixels on the form's monitor, and back (rounded up,
  // so that what was measured there fits again once scaled).
  int Scaled(int Value) const { return ScaleToPPI(Value, CurrentPPI()); }
  int Unscaled(int Pixels) const;
  // The place and size on the form's monitor: each number scaled on its own,
  // so every one is within a pixel of the design's times the scale.
  TPixelBounds ScaledBounds() const;
  // The font to create for the control on the form's monitor.
  TFontDesc ScaledFontDesc() const;

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Visible together with all its parents.
  bool Showing() const;
  // Showing and enabled together with all its parents: the user can reach it.
  bool AcceptsInput() const;

  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& Value);

  // The control's font. Changing it stops the control from following its
  // parent's font; the controls inside it follow it instead.
  TFont* Font() { return &FFont; }
  const TFont& GetFont() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

  // The background. Labels, check boxes, radio buttons and group boxes show
  // their parent's until a colour of their own is set.
  TColor Color() const;
  void SetColor(TColor Value);

  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }

  TControlPeer* Peer() const { return FPeer.get(); }
  // Paints now (during long work, where the queue does not run).
  void Repaint();

  TNotifyEvent OnClick;

protected:
  TControl(TComponent* AOwner, TWinControl* AParent);
  // Tells the peer, if there is one, what changed.
  void Changed(TPeerChange What);
  // Keeps a text the window already shows.
  void StoreText(const std::string& Value) { FText = Value; }
  void SetParentColor(bool Value) { FParentColor = Value; }
  void NotifyClick();

private:
  friend class TWinControl;
  friend class TForm;
  void ParentFontChanged();
  void FontChanged();
  void ColorChanged();
  virtual void CreatePeers();

  TWinControl* FParent;
  int FControlId = 0;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FTabStop = false;
  bool FParentFont = true;
  bool FParentColor = false;
  bool FFollowingParent = false;  // a font change that came from the parent
  std::string FText;
  TFont FFont;
  TColor FColor = clBtnFace;
  std::unique_ptr<TControlPeer> FPeer;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
  explicit TWinControl(TWinControl* AParent);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls[static_cast<std::size_t>(Index)]; }

protected:
  TWinControl(TComponent* AOwner, TWinControl* AParent);

private:
  friend class TControl;
  friend class TForm;
  void CreatePeers() override;
  // Children's windows first, then its own.
  void DestroyPeers();

  std::vector<TControl*> FControls;  // in the order they were made; owned as components
};

class TPanel : public TWinControl {
public:
  explicit TPanel(TWinControl* AParent);
  TControlKind Kind() const override { return wkPanel; }

  // The two 1-pixel frames round the panel, outer first.
  TBevelCut BevelOuter() const { return FBevelOuter; }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelOuter(TBevelCut Value);
  void SetBevelInner(TBevelCut Value);

private:
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
};

class TGroupBox : public TWinControl {
public:
  explicit TGroupBox(TWinControl* AParent);
  TControlKind Kind() const override { return wkGroupBox; }
};

// A push button. Text does not grow exactly in step with the scale: where
// the caption would not fit the button in its font, the backend sets the
// caption in a smaller one.
class TButton : public TControl {
public:
  explicit TButton(TWinControl* AParent);
  TControlKind Kind() const override { return wkButton; }

  // The default button is clicked by the Enter key anywhere on the form.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);

  // Runs OnClick, whatever the state of the button.
  void Click() { NotifyClick(); }
  // The user clicks: runs OnClick when the button can be reached.
  bool UserClick();

private:
  bool FDefault = false;
};

class TCheckBox : public TControl {
public:
  explicit TCheckBox(TWinControl* AParent);
  TControlKind Kind() const override { return wkCheckBox; }

  bool Checked() const { return FChecked; }
  // Sets the mark without running OnClick.
  void SetChecked(bool Value);
  // The user clicks: toggles the mark, then runs OnClick.
  bool UserClick();

private:
  bool FChecked = false;
};

// Radio buttons with the same parent form one group: checking one clears
// the others.
class TRadioButton : public TControl {
public:
  explicit TRadioButton(TWinControl* AParent);
  TControlKind Kind() const override { return wkRadioButton; }

  bool Checked() const { return FChecked; }
  // Sets the mark (clearing the group's others) without running OnClick.
  void SetChecked(bool Value);
  // The user clicks: checks this one, then runs OnClick.
  bool UserClick();

private:
  bool FChecked = false;
};

class TLabel : public TControl {
public:
  explicit TLabel(TWinControl* AParent);
  TControlKind Kind() const override { return wkLabel; }

  // Breaks the caption at word ends (and between Japanese characters) to fit the width.
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // The backend sizes an auto-sized label to its text: width and height,
  // or with word wrap only the height.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }

private:
  bool FWordWrap = false;
  bool FAutoSize = true;
};

// Text the user can edit (unless read-only). Text is UTF-8; a line feed
// ends a line.
class TCustomEdit : public TControl {
public:
  explicit TCustomEdit(TWinControl* AParent);

  const std::string& Text() const { return Caption(); }
  // Changes the text; a new text runs OnChange.
  void SetText(const std::string& Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }

  // The user types: the new text, then OnChange. Refused while read-only.
  bool UserSetText(const std::string& Value);
  // The text the window now holds, after the user or a driver changed it.
  void TextChangedInWindow(const std::string& Value);

  TNotifyEvent OnChange;

protected:
  // Called when a plain text replaces the content.
  virtual void PlainTextSet() {}

  // Runs OnChange.
  void NotifyChange();

private:
  bool FReadOnly = false;
  TBorderStyle FBorderStyle = bsSingle;
};

class TEdit : public TCustomEdit {
public:
  explicit TEdit(TWinControl* AParent);
  TControlKind Kind() const override { return wkEdit; }
};

class TMemo : public TCustomEdit {
public:
  explicit TMemo(TWinControl* AParent);
  TControlKind Kind() const override { return wkMemo; }

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  // imClose keeps the input method closed while the control has the focus.
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode Value) { FImeMode = Value; }

private:
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
  TImeMode FImeMode = imDontCare;
};

// A memo that also shows rich text formatted.
class TRichEdit : public TMemo {
public:
  explicit TRichEdit(TWinControl* AParent);
  TControlKind Kind() const override { return wkRichEdit; }

  // Replaces the content with the stream's bytes from its position to its
  // end: rich text (starting "{\rtf") is shown formatted, anything else as
  // plain text in code page 932. Text() then holds what a reader sees.
  void LoadFromStream(TStream& Stream);
  // The rich text last loaded, empty when the content is plain text.
  const std::string& RichText() const { return FRichText; }

private:
  void PlainTextSet() override { FRichText.clear(); }
  std::string FRichText;
};

class TProgressBar : public TControl {
public:
  explicit TProgressBar(TWinControl* AParent);
  TControlKind Kind() const override { return wkProgressBar; }

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  // The position is kept inside the range.
  void SetRange(int AMin, int AMax);
  void SetPosition(int Value);

private:
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
};

// Shows a picture at its natural size from the top-left corner; what does
// not fit is cut off, space left over shows the parent's colour.
class TImage : public TControl {
public:
  explicit TImage(TWinControl* AParent);
  TControlKind Kind() const override { return wkImage; }

  TPicture* Picture() { return &FPicture; }
  const TPicture& GetPicture() const { return FPicture; }

private:
  TPicture FPicture;
};
