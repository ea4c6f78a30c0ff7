#pragma once
// Forms and the screen.
//
// A form is a top-level window holding controls. Its logic sits in event
// handlers (OnCreate, OnCloseQuery, a button's OnClick ...) and in the two
// session members a form overrides, so it runs the same on every backend.
// A form frees what it owns in its destructor.

#include <cstdint>
#include <functional>

#include "Controls.h"

enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = std::uint8_t;  // a set of TBorderIcon bits

enum TPosition { poDesigned, poScreenCenter };

// A window message as a form's message members receive it.
struct TMessage {
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

class TForm : public TWinControl {
public:
  explicit TForm(TComponent* AOwner = nullptr);
  ~TForm() override;

  TControlKind Kind() const override { return wkForm; }

  // The size of the area inside the border and title bar, in design pixels.
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientSize(int AWidth, int AHeight);

  // Set before the form is first shown.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }

  // The pixels per inch of the monitor the form is shown on: DesignPPI
  // until the backend has made the form's window.
  int CurrentPPI() const { return FCurrentPPI; }
  // The backend's news that the form's window is on a monitor of NewPPI
  // pixels per inch (it was made there, or moved there): the form and every
  // control show themselves at that scale.
  void ScaleForPPI(int NewPPI);

  // Makes the windows of the form and its controls (the first time) and
  // shows the form.
  void Show();
  // Closes the form when OnCloseQuery allows it: the form hides, and closing
  // the application's main form ends the application.
  void Close();
  // Runs OnCloseQuery and returns its answer (true without a handler).
  bool CloseQuery();

  // The first default button the user can reach, or nullptr.
  TButton* DefaultButton();
  // The user presses Enter: clicks the default button.
  bool UserPressEnter();
  // The control with the given ControlId, or nullptr.
  TControl* FindControl(int ControlId);

  // Windows asks whether the session may end (log-off or shut-down).
  // Result 1 lets it end. The default answers 1.
  virtual void WMQueryEndSession(TMessage& Message);
  // The session ends now (WParam not 0), or the end was called off (WParam 0).
  // The default does nothing.
  virtual void WMEndSession(TMessage& Message);

  // Runs OnCreate; the application calls it once the form is made.
  void DoCreate();

  TNotifyEvent OnCreate;
  TCloseQueryEvent OnCloseQuery;

private:
  friend class TControl;
  int FNextControlId = 1001;
  int FCurrentPPI = DesignPPI;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition FPosition = poDesigned;
};

enum TCursor : int { crDefault = 0, crHourGlass = -11 };

// The mouse cursor over the application's windows.
class TScreen {
public:
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

private:
  TCursor FCursor = crDefault;
};

extern TScreen* Screen;
