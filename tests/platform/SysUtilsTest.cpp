/*
 * Checks the number, path and letter-case helpers with tables of inputs and expected results. Each
 * loop prints the input with a failed check, so the table row can be found.
 */
#include "SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(StrToIntDef, ReadsWholeIntegersAndGivesTheDefaultOtherwise) {
  struct TCase {
    const char* Text;
    int32_t Expected;
  };
  // A leading blank, a sign and a hexadecimal "$" or "0x" are accepted, a trailing blank is not.
  // Decimal numbers must fit 32 signed bits, but hexadecimal ones may fill all 32: $FFFFFFFF is
  // -1, while $100000000 needs a 33rd bit and gives the default.
  const TCase Cases[] = {
      {"0", 0},
      {"42", 42},
      {"  42", 42},
      {"+7", 7},
      {"-7", -7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$1F", 31},
      {"0x1f", 31},
      {"$FFFFFFFF", -1},
      {"-$10", -16},
      // Not integers: the default.
      {"", 99},
      {" ", 99},
      {"-", 99},
      {"$", 99},
      {"42 ", 99},
      {"4 2", 99},
      {"1.5", 99},
      {"abc", 99},
      {"2147483648", 99},
      {"-2147483649", 99},
      {"$100000000", 99},
  };
  // 99 is the result of no valid row, so it can only be the default.
  for (const TCase& C : Cases) EXPECT_EQ(StrToIntDef(C.Text, 99), C.Expected) << '"' << C.Text << '"';
}

TEST(StrToInt64, ReadsSixtyFourBitsAndRaisesOnAnythingElse) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("5000000000"), 5000000000);
  // The long number is INT64_MAX + 1: overflow raises instead of wrapping.
  for (const char* Bad : {"", "x1", "9223372036854775808", "12 "})
    EXPECT_THROW(StrToInt64(Bad), EConvertError) << '"' << Bad << '"';
}

TEST(ExtractFilePath, SplitsAtTheLastBackslashOrDriveColon) {
  struct TCase {
    const char* FileName;
    // Path keeps the separator it was split at. Dir drops it, except where that would change the
    // meaning: "C:\" and "\" are roots, and "C:" is a drive.
    const char* Path;
    const char* Dir;
  };
  const TCase Cases[] = {
      {"C:\\Setup\\Setup.exe", "C:\\Setup\\", "C:\\Setup"},
      {"C:\\Setup.exe", "C:\\", "C:\\"},
      {"C:Setup.exe", "C:", "C:"},
      {"\\Setup.exe", "\\", "\\"},
      {"\\\\server\\share\\Setup.exe", "\\\\server\\share\\", "\\\\server\\share"},
      {"Setup.exe", "", ""},
      {"C:\\Setup\\", "C:\\Setup\\", "C:\\Setup"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(ExtractFilePath(C.FileName), C.Path) << C.FileName;
    EXPECT_EQ(ExtractFileDir(C.FileName), C.Dir) << C.FileName;
  }
}

TEST(ExtractFileExt, TakesTheDotOfTheLastNameOnly) {
  EXPECT_EQ(ExtractFileExt("C:\\A\\Game.Exe"), ".Exe");
  EXPECT_EQ(ExtractFileExt("C:\\A\\read.me.txt"), ".txt");
  // The dot belongs to a folder, before the last backslash, so the file has no extension.
  EXPECT_EQ(ExtractFileExt("C:\\A.dir\\Game"), "");
  // A drive colon also ends the path part, which leaves ".ini" as the whole name and as the
  // extension.
  EXPECT_EQ(ExtractFileExt("C:.ini"), ".ini");
  EXPECT_EQ(ExtractFileExt(""), "");
}

TEST(UpperCase, ChangesOnlyAsciiLettersAndSameTextComparesThatWay) {
  EXPECT_EQ(UpperCase("c:\\Program Files\\setup.exe"), "C:\\PROGRAM FILES\\SETUP.EXE");
  EXPECT_EQ(UpperCase("ä日本z"), "ä日本Z");  // UTF-8 bytes are all above 0x7F
  EXPECT_EQ(UpperCase("@[`{"), "@[`{");      // the neighbours of both alphabets
  EXPECT_EQ(UpCase('q'), 'Q');
  // A byte above 0x7F stays as it is; changing it could break a multi-byte character.
  EXPECT_EQ(UpCase('\xE4'), '\xE4');
  struct TCase {
    const char* A;
    const char* B;
    bool Same;
  };
  // "@" and "`", like "[" and "{", differ only in bit 0x20, as the two cases of a letter do.
  // Comparing with that bit masked off would wrongly match them.
  const TCase Cases[] = {
      {"Hanako", "HANAKO", true},  {"hanako", "Hanako", true}, {"", "", true},    {"Hanako", "Hanak", false},
      {"Hanako", "Hanakq", false}, {"ä", "Ä", false},          {"@", "`", false}, {"[", "{", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(SameText(C.A, C.B), C.Same) << C.A << " / " << C.B;
}

// Account names as Windows compares them: letters of every script match
// their capitals, other characters only themselves.
TEST(AnsiSameText, IgnoresTheCaseOfEveryScript) {
  struct TCase {
    const char* A;
    const char* B;
    bool Same;
  };
  // Accented, full-width and Greek letters match their capitals, but an accent still counts:
  // "Émile" is not "Emile". A shorter text does not match a longer one that begins with it.
  const TCase Cases[] = {
      {"Hanako", "HANAKO", true}, {"Émile", "éMILE", true}, {"ｈａｎａｋｏ", "ＨＡＮＡＫＯ", true},
      {"Σοφία", "ΣΟΦΊΑ", true},   {"花子", "花子", true},   {"", "", true},
      {"Émile", "Emile", false},  {"花子", "花男", false},  {"Hanako", "Hanak", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(AnsiSameText(C.A, C.B), C.Same) << C.A << " / " << C.B;
}

}  // namespace
