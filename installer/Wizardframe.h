#pragma once
// The frame the wizard and the uninstaller's window share, so both look one
// product: a fixed 480 x 360 window centred on the screen in the wizard's
// font, the picture strip on the left with the built-in picture, the button
// strip at the bottom and the white message memo.

#include "Forms.h"

// The window itself: size, border, title-bar buttons, place, colour, font.
void SetUpWizardWindow(TForm& Form);
// The picture strip (0, 0, 160 x 320) holding Image, which shows the
// built-in picture; the controls get the IDs given.
TPanel* AddPictureStrip(TForm& Form, int PanelId, int ImageId, TImage*& Image);
// The button strip (0, 320, 479 x 39), in the smaller font of its buttons.
TPanel* AddButtonStrip(TForm& Form, int Id);
// A memo for messages on a white panel: read-only, borderless, no tab stop,
// the input method closed.
void SetUpMessageMemo(TMemo& Memo);
