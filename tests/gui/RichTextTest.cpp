// What a reader sees of rich text, also when the rich text is damaged.

#include <gtest/gtest.h>

#include "RichText.h"

namespace {

TEST(RichText, TellsRichTextFromPlainText) {
  EXPECT_TRUE(IsRichText("{\\rtf1 x}"));
  EXPECT_FALSE(IsRichText(" {\\rtf1 x}"));
  EXPECT_FALSE(IsRichText("{\\rt"));
}

TEST(RichText, ShowsWhatAReaderSees) {
  const std::pair<const char*, const char*> Cases[] = {
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}", "あい"},
      {"{\\rtf1\\ansi a\\line b\\par c\\tab d}", "a\nb\nc\td"},
      {"{\\rtf1 \\{braces\\} and \\\\}", "{braces} and \\"},
      {"{\\rtf1\\uc2 \\u12354\\'82\\'a0x}", "あx"},  // the stand-in bytes after \u are skipped
      {"{\\rtf1 {\\*\\unknown hidden}shown}", "shown"},
      {"{\\rtf1 {\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}body}", "body"},
      {"{\\rtf1 a{\\pict\\bin2 {{}b}", "ab"},  // binary picture bytes are not read as groups
      {"{\\rtf1\\ansi \\'e9t\\'e9}", "été"},
  };
  for (const auto& [Rtf, Plain] : Cases) {
    EXPECT_EQ(RichTextToPlainText(Rtf), Plain) << Rtf;
  }
}

TEST(RichText, DamagedRichTextYieldsWhatCanBeRead) {
  const std::pair<const char*, const char*> Cases[] = {
      {"{\\rtf1 unclosed", "unclosed"},
      {"{\\rtf1 a}}}b", "ab"},
      {"{\\rtf1 x\\'", "x"},
      {"{\\rtf1 x\\'4", "x\x04"},
      {"{\\rtf1 y\\u", "y"},
      {"{\\rtf1 z\\", "z"},
      {"{\\rtf1 {\\pict\\bin99999 abc", ""},
  };
  for (const auto& [Rtf, Plain] : Cases) {
    EXPECT_EQ(RichTextToPlainText(Rtf), Plain) << Rtf;
  }
}

}  // namespace
