#pragma once
// The peers of the system's standard controls that hold no others: buttons,
// check boxes and radio buttons, labels, the edit family, progress bars.

#include "win32/Win32Peer.h"

#include <commctrl.h>

class TWin32ButtonPeer final : public TWin32Peer {
public:
  explicit TWin32ButtonPeer(TButton& Button) : TWin32Peer(Button), FButton(Button) {}
  void Notified(WORD Code) override;

protected:
  void Describe(TWindowDesc& Window) const override;
  void Apply(TPeerChange What) override;
  HFONT CreateWindowFont() const override;

private:
  TButton& FButton;
};

// A check box or a radio button: a button window that shows the control's
// mark and hands it the user's clicks.
template <class TMarked>
class TWin32MarkPeer final : public TWin32Peer {
public:
  TWin32MarkPeer(TMarked& Control, DWORD MarkStyle) : TWin32Peer(Control), FMarked(Control), FMarkStyle(MarkStyle) {}
  void Notified(WORD Code) override {
    if (Code == BN_CLICKED) FMarked.UserClick();
  }

protected:
  void Describe(TWindowDesc& Window) const override {
    Window.Class = WC_BUTTONW;
    Window.Style |= FMarkStyle;
  }
  void Apply(TPeerChange What) override {
    if (What == pcChecked) {
      SendMessageW(Handle(), BM_SETCHECK, FMarked.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
    } else {
      TWin32Peer::Apply(What);
    }
  }

private:
  TMarked& FMarked;
  const DWORD FMarkStyle;
};

class TWin32LabelPeer final : public TWin32Peer {
public:
  explicit TWin32LabelPeer(TLabel& Label) : TWin32Peer(Label), FLabel(Label) {}

protected:
  void Describe(TWindowDesc& Window) const override;
  void Apply(TPeerChange What) override;

private:
  // An auto-sized label takes the size of its text in its font.
  void FitToText();

  TLabel& FLabel;
};

// A one-line edit, and the base of the multi-line ones. The window holds
// what the user types; its changes come back to the control.
class TWin32EditPeer : public TWin32Peer {
public:
  explicit TWin32EditPeer(TCustomEdit& Edit) : TWin32Peer(Edit), FEdit(Edit) {}
  void Notified(WORD Code) override;

protected:
  void Describe(TWindowDesc& Window) const override;
  void Apply(TPeerChange What) override;
  // The styles every edit takes from the control.
  void DescribeEdit(TWindowDesc& Window) const;
  // Puts the control's text into the window, and reads the window's.
  virtual void PutText();
  virtual std::string WindowText() const;

private:
  TCustomEdit& FEdit;
  // The change the window reports for a text we put there is not the user's.
  bool FPuttingText = false;
};

class TWin32MemoPeer : public TWin32EditPeer {
public:
  explicit TWin32MemoPeer(TMemo& Memo) : TWin32EditPeer(Memo), FMemo(Memo) {}

protected:
  void Describe(TWindowDesc& Window) const override;
  void WindowCreated() override;
  void PutText() override;
  std::string WindowText() const override;

private:
  const TMemo& FMemo;
};

class TWin32RichEditPeer final : public TWin32MemoPeer {
public:
  explicit TWin32RichEditPeer(TRichEdit& RichEdit) : TWin32MemoPeer(RichEdit), FRichEdit(RichEdit) {}

protected:
  void Describe(TWindowDesc& Window) const override;
  void WindowCreated() override;
  void Apply(TPeerChange What) override;
  void PutText() override;

private:
  const TRichEdit& FRichEdit;
};

class TWin32ProgressBarPeer final : public TWin32Peer {
public:
  explicit TWin32ProgressBarPeer(TProgressBar& Bar) : TWin32Peer(Bar), FBar(Bar) {}

protected:
  void Describe(TWindowDesc& Window) const override;
  void Apply(TPeerChange What) override;

private:
  const TProgressBar& FBar;
};
