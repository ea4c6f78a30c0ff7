#pragma once
// The peers of windows of our own classes (forms, panels, images) and of
// group boxes, the standard control that holds others.

#include "Forms.h"
#include "win32/Win32Peer.h"

// Our window classes, for a driver program to find the windows by.
constexpr const wchar_t* FormClassName = L"OxForm";
constexpr const wchar_t* PanelClassName = L"OxPanel";
constexpr const wchar_t* ImageClassName = L"OxImage";

// A window of one of our classes. Its window procedure finds the peer
// through the pointer that comes with WM_NCCREATE and hands it every
// message; it paints its background and whatever its kind draws.
class TWin32OwnWindowPeer : public TWin32Peer {
public:
  ~TWin32OwnWindowPeer() override;
  // Registers our classes, once.
  static void RegisterClasses();

protected:
  using TWin32Peer::TWin32Peer;
  // Messages only this kind handles; true when handled.
  virtual bool OwnMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result);
  // Draws over the background.
  virtual void PaintContent(HDC DC, RECT& Rect);

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  LRESULT HandleMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  void Paint();
};

class TWin32FormPeer final : public TWin32OwnWindowPeer {
public:
  explicit TWin32FormPeer(TForm& Form) : TWin32OwnWindowPeer(Form), FForm(Form) {}
  void Create() override;

protected:
  void Describe(TWindowDesc& Window) const override;
  void WindowCreated() override;
  void Apply(TPeerChange What) override;
  bool OwnMessage(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result) override;

private:
  TForm& FForm;
};

class TWin32PanelPeer final : public TWin32OwnWindowPeer {
public:
  explicit TWin32PanelPeer(TPanel& Panel) : TWin32OwnWindowPeer(Panel), FPanel(Panel) {}

protected:
  void Describe(TWindowDesc& Window) const override;
  void PaintContent(HDC DC, RECT& Rect) override;

private:
  const TPanel& FPanel;
};

class TWin32ImagePeer final : public TWin32OwnWindowPeer {
public:
  explicit TWin32ImagePeer(TImage& Image) : TWin32OwnWindowPeer(Image), FImage(Image) {}

protected:
  void Describe(TWindowDesc& Window) const override;
  void Apply(TPeerChange What) override;
  void PaintContent(HDC DC, RECT& Rect) override;

private:
  const TImage& FImage;
};

// A standard group box, subclassed so that its children's notifications
// reach their peers as they do inside our own windows.
class TWin32GroupBoxPeer final : public TWin32Peer {
public:
  explicit TWin32GroupBoxPeer(TGroupBox& GroupBox) : TWin32Peer(GroupBox) {}
  ~TWin32GroupBoxPeer() override;

protected:
  void Describe(TWindowDesc& Window) const override;
  void WindowCreated() override;

private:
  static LRESULT CALLBACK SubclassProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                       DWORD_PTR Data);
};
