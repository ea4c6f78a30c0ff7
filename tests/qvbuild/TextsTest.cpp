// The read-me and licence texts: wrapped to the viewers' width by the rules
// of Japanese line breaking, converted to Shift-JIS with CR LF.

#include <gtest/gtest.h>

#include "QvFixture.h"
#include "Texts.h"
#include "os/System.h"

namespace {

struct TWrapCase {
  const char* Name;
  std::string Line;
  int Columns;
  std::vector<std::string> Expected;
};

TEST(Wrap, BreaksByTheRulesOfJapaneseText) {
  const std::vector<TWrapCase> Cases = {
      {"ShortLineStays", "短い行", 10, {"短い行"}},
      {"EmptyLineStays", "", 10, {""}},
      {"DoubleByteCharactersTakeTwoColumns", "あいうえおかきくけこ", 10, {"あいうえお", "かきくけこ"}},
      {"NoLineStartsWithAClosingMark", "あいうえ。かきく", 8, {"あいう", "え。かき", "く"}},
      {"NoLineStartsWithASmallKana", "あいうっかき", 6, {"あい", "うっか", "き"}},
      {"NoLineEndsWithAnOpeningBracket", "あいう「かき」", 8, {"あいう", "「かき」"}},
      {"LatinWordsBreakAtSpaces", "the quick brown fox", 10, {"the quick", "brown fox"}},
      {"AWordWiderThanTheLineIsCut", "abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {"MixedTextBreaksBetweenWordAndKanji", "本ソフトはfreewareです", 12, {"本ソフトは", "freewareです"}},
      {"AsciiClosingPunctuationStaysWithItsWord", "aaaa bbbb, cc", 9, {"aaaa", "bbbb, cc"}},
      {"HalfWidthKatakanaTakeOneColumn", "ｱｲｳｴｵｶｷｸ", 4, {"ｱｲｳｴ", "ｵｶｷｸ"}},
  };
  for (const TWrapCase& Case : Cases) EXPECT_EQ(WrapLine(Case.Line, Case.Columns), Case.Expected) << Case.Name;
}

TEST(WizardText, ShiftJisOrUtf8InShiftJisWithCrLfOut) {
  TTestFolder Folder;
  // 37 columns to a line: "第1条　" takes 7, then 15 double-byte characters.
  const std::string Long =
      "第1条　本ソフトウェアの著作権は作者に帰属します。利用者は本ソフトウェアを自由に使用できます。";
  const std::string Expected = os::Utf8ToCp932(
      "第1条　本ソフトウェアの著作権は作者に\r\n帰属します。利用者は本ソフトウェアを\r\n自由に使用できます。\r\n\r\n終"
      "\r\n");
  WriteBytes(Folder / "utf8.txt", "\xEF\xBB\xBF" + Long + "\n\n終");
  WriteBytes(Folder / "sjis.txt", os::Utf8ToCp932(Long + "\r\n\r\n終\r\n"));
  EXPECT_EQ(WizardText(Folder / "utf8.txt", true), Expected);
  EXPECT_EQ(WizardText(Folder / "sjis.txt", true), Expected);
  EXPECT_EQ(WizardText(Folder / "utf8.txt", false), os::Utf8ToCp932(Long + "\r\n\r\n終\r\n"));
  // Rich text is the viewer's to lay out.
  WriteBytes(Folder / "rich.txt", "{\\rtf1 long line}\n");
  EXPECT_EQ(WizardText(Folder / "rich.txt", true), "{\\rtf1 long line}\n");
}

}  // namespace
