#include <gtest/gtest.h>

#include "Encoding.h"
#include "os/System.h"

TEST(Encoding, Cp932RoundTripsTheCharactersTheSystemShows) {
  struct TCase {
    const char* Cp932;
    const char* Utf8;
  } Cases[] = {
      {"Setup.dat", "Setup.dat"},
      {"\x83\x65\x83\x58\x83\x67", "テスト"},
      // 0x5C as the trail byte of a double-byte character.
      {"\x95\x5C\x8E\xA6", "表示"},
      // Half-width katakana are single bytes.
      {"\x43\x52\x43\xB4\xD7\xB0", "CRCｴﾗｰ"},
      {"\x82\xA0\x82\xA2", "あい"},
      {"", ""},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(os::Cp932ToUtf8(C.Cp932), C.Utf8) << C.Utf8;
    EXPECT_EQ(os::Utf8ToCp932(C.Utf8), C.Cp932) << C.Utf8;
  }
}

TEST(Encoding, Utf16RoundTripsAndReplacesIllFormedInput) {
  std::string Text = "C:\\プログラム\\\xF0\x9F\x98\x80.txt";  // with a character beyond 16 bits
  std::u16string Wide = Utf8ToUtf16(Text);
  EXPECT_EQ(Wide, u"C:\\プログラム\\\U0001F600.txt");
  EXPECT_EQ(Utf16ToUtf8(Wide), Text);

  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE3\x81"), u"\uFFFD");         // cut short
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");         // overlong "/"
  EXPECT_EQ(Utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");  // lone surrogate
}
