/*
 * Gives a form its fixed look and builds the two strips that go on it. The strips are created with
 * the form as owner and returned to the caller, and their bounds are fixed numbers that must fit
 * the client size set here.
 */
#include "Wizardframe.h"

#include "DefaultPicture.h"
#include "Graphics.h"

void SetUpWizardWindow(TForm& Form) {
  Form.SetClientSize(480, 360);
  Form.SetBorderStyle(bsSingle);
  Form.SetBorderIcons(biSystemMenu | biMinimize);
  Form.SetPosition(poScreenCenter);
  Form.SetColor(clBtnFace);
  Form.Font()->SetName("ＭＳ Ｐゴシック");
  Form.Font()->SetHeight(-16);
  Form.Font()->SetCharset(SHIFTJIS_CHARSET);
}

TPanel* AddPictureStrip(TForm& Form, int PanelId, int ImageId, TImage*& Image) {
  auto* Panel = new TPanel(&Form);
  Panel->SetControlId(PanelId);
  Panel->SetBounds(0, 0, 160, 320);
  Panel->SetBevelOuter(bvNone);
  Image = new TImage(Panel);
  Image->SetControlId(ImageId);
  Image->SetBounds(0, 0, 160, 320);
  TJPEGImage Picture;
  Picture.LoadFromBytes(DefaultPicture, DefaultPictureSize);
  Image->Picture()->Assign(&Picture);
  return Panel;
}

TPanel* AddButtonStrip(TForm& Form, int Id) {
  auto* Panel = new TPanel(&Form);
  Panel->SetControlId(Id);
  // Starts at 320, where the picture strip ends, and reaches 359, one short of the client height
  // of 360.
  Panel->SetBounds(0, 320, 479, 39);
  Panel->SetBevelInner(bvLowered);
  Panel->Font()->SetHeight(-13);
  return Panel;
}

void SetUpMessageMemo(TMemo& Memo) {
  Memo.SetReadOnly(true);
  Memo.SetBorderStyle(bsNone);
  Memo.SetColor(clWhite);
  Memo.SetTabStop(false);
  Memo.SetImeMode(imClose);
}
