#pragma once
// The real window behind each control.
//
// Forms, panels and images are windows of our own classes; the others are
// the system's standard controls. Every window carries its peer as the
// window property "OxPeer"; our own classes also get it at WM_NCCREATE and
// forward every message to WindowProc. A standard control's notifications
// reach its parent (a window of ours, or a group box we subclass), which
// hands them to the child's peer: the peer turns them into the control's
// User... calls, so the behaviour stays in the control layer.

#include "platform/Controls.h"
#include "platform/win32/Win.h"

// Our window classes, for a driver program to find the windows by.
constexpr const wchar_t* FormClassName = L"OxForm";
constexpr const wchar_t* PanelClassName = L"OxPanel";
constexpr const wchar_t* ImageClassName = L"OxImage";

class TWin32Peer : public TControlPeer {
public:
  explicit TWin32Peer(TControl& Control);
  ~TWin32Peer() override;
  TWin32Peer(const TWin32Peer&) = delete;
  TWin32Peer& operator=(const TWin32Peer&) = delete;

  void Changed(TPeerChange What) override;
  void Repaint() override;

  HWND Handle() const { return FHandle; }
  // The peer of a window made by this layer, or nullptr.
  static TWin32Peer* FromHandle(HWND Window);

  // Every message of a window of our own classes, from WM_NCCREATE on,
  // where the window is attached.
  void Attach(HWND Window) { FHandle = Window; }
  LRESULT WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  // Messages that a container handles for its children; true when handled.
  bool ContainerMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result);
  // The window of ours (or the subclassed group box) has gone.
  void HandleDestroyed() { FHandle = nullptr; }

private:
  void Create();
  void ApplyText();
  void ApplyBounds();
  void ApplyFont();
  void ApplyColor();
  void ApplyChecked();
  void ApplyPosition();
  void FitLabelToText();
  // A notification this control sent its parent.
  void Notified(WORD Code);
  // The colours a standard control asks its parent for.
  LRESULT ControlColors(HDC DC);
  void PaintOwnWindow();

  TControl& FControl;
  // Kept, so messages that arrive while the control is being destroyed
  // never call into it.
  const TControlKind FKind;
  HWND FHandle = nullptr;
  HFONT FFont = nullptr;
  HBRUSH FBrush = nullptr;
  bool FSettingText = false;
};
