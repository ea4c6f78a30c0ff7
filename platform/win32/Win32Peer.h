#pragma once
// The real window behind a control: what every peer does.
//
// Each kind of control has its own peer (Win32ContainerPeers.h,
// Win32ControlPeers.h), made by os::CreateControlPeer. Forms, panels and
// images are windows of our own classes; the others are the system's
// standard controls. Every window carries its peer as the window property
// "OxPeer". A standard control's notifications reach its parent (a window
// of ours, or a group box we subclass), which hands them to the child's
// peer: the peer turns them into the control's User... calls, so the
// behaviour stays in the control layer.

#include "Controls.h"
#include "win32/Win.h"

class TWin32Peer : public TControlPeer {
public:
  ~TWin32Peer() override;
  TWin32Peer(const TWin32Peer&) = delete;
  TWin32Peer& operator=(const TWin32Peer&) = delete;

  // Makes the window and shows the control's state in it; once, right
  // after the peer is made, so the window is that of the peer's own kind.
  virtual void Create();

  void Changed(TPeerChange What) final;
  void Repaint() override;

  HWND Handle() const { return FHandle; }
  // The peer of a window made by this layer, or nullptr.
  static TWin32Peer* FromHandle(HWND Window);

  // A notification this control sent its parent.
  virtual void Notified(WORD Code);
  // The colours a standard control asks its parent for.
  LRESULT ControlColors(HDC DC);

protected:
  explicit TWin32Peer(TControl& Control);

  // The window to make: each kind names its class and adds its styles to
  // those of a child window (a form replaces them).
  struct TWindowDesc {
    const wchar_t* Class = L"";
    DWORD Style = 0;
    DWORD ExStyle = 0;
  };
  virtual void Describe(TWindowDesc& Window) const = 0;
  // The window is made; the control's state is not shown yet.
  virtual void WindowCreated() {}
  // Shows one change of the control in the window, which exists. Here:
  // text, place and size, visibility, enabled, font and colour; the other
  // changes belong to the kinds that have them.
  virtual void Apply(TPeerChange What);

  // Messages a window of ours or a group box handles for its children;
  // true when handled.
  bool ChildMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result);
  // The window, from the first message of a window of ours on
  // (WM_NCCREATE), and nullptr once it has gone (WM_NCDESTROY).
  void SetHandle(HWND Window) { FHandle = Window; }

  HFONT Font() const { return FFont; }
  // The font the window shows its text in: the control's, at the form's
  // scale. The window takes it on every font change.
  virtual HFONT CreateWindowFont() const;
  // A font as described, in a face the system has.
  static HFONT CreateFontFor(const TFontDesc& Font);
  HBRUSH Brush() const { return FBrush; }
  // A colour as the system takes it.
  static COLORREF ToColorRef(TColor Color);

private:
  TControl& FControl;
  HWND FHandle = nullptr;
  HFONT FFont = nullptr;
  HBRUSH FBrush = nullptr;
};
