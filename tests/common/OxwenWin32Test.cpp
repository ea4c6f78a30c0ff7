#include <gtest/gtest.h>

#include "Oxwen.h"

// The system really creates both kinds of font.
TEST(OxwenFonts, WindowsCreatesBothKinds) {
  TFontDesc Font;
  Font.Name = "Default";
  Font.Height = -12;
  Font.Charset = 128;
  for (auto Create : {GetAntiAliasedFont, GetNonAntiAliasedFont}) {
    os::TFontHandle Handle = Create(Font);
    EXPECT_NE(Handle, nullptr);
    os::DeleteFontHandle(Handle);
  }
}
