#include "Filerecord.h"

#include <gtest/gtest.h>

#include "os/System.h"

namespace {

struct TCase {
  const char* Line;  // raw Shift-JIS bytes
  bool IsRecord;
  const char* FileName;  // raw bytes
  const char* DestPath;  // as the script has it; compared after decoding
  uint32_t Size;
};

TEST(ParseFileRecord, SplitsAtTheFirstEqualsAndTheLastColon) {
  const TCase Cases[] = {
      {"F:Game.exe=<INSTALLDIR>Game.exe:123456", true, "Game.exe", "<INSTALLDIR>Game.exe", 123456},
      // The size needs two characters.
      {"F:a=b:7", false, "", "", 0},
      {"F:a=b:07", true, "a", "b", 7},
      {"F:a=b:12", true, "a", "b", 12},
      // The last colon separates the size, so a drive letter stays in the destination.
      {"F:a.txt=C:\\Game\\a.txt:10", true, "a.txt", "C:\\Game\\a.txt", 10},
      // The first "=" ends the name; later ones belong to the destination.
      {"F:a=b=c:10", true, "a", "b=c", 10},
      // A size that is no integer reads 0; a negative one wraps to 32 bits.
      {"F:a=b:xy", true, "a", "b", 0},
      {"F:a=b:-1", true, "a", "b", 4294967295u},
      // Empty name, empty destination, no "=", no colon after it.
      {"F:=dest:12", false, "", "", 0},
      {"F:a=:12", false, "", "", 0},
      {"F:abc:12", false, "", "", 0},
      {"F:a=bcd", false, "", "", 0},
      // The first two characters are not looked at.
      {"Xya=b:12", true, "a", "b", 12},
      {"D:", false, "", "", 0},
      {"", false, "", "", 0},
  };
  for (const TCase& C : Cases) {
    std::string FileName = "unchanged", DestPath = "unchanged";
    uint32_t Size = 77;
    ASSERT_EQ(ParseFileRecord(C.Line, FileName, Size, DestPath), C.IsRecord) << C.Line;
    if (C.IsRecord) {
      EXPECT_EQ(FileName, C.FileName) << C.Line;
      EXPECT_EQ(DestPath, C.DestPath) << C.Line;
      EXPECT_EQ(Size, C.Size) << C.Line;
    } else {
      EXPECT_EQ(FileName, "unchanged");
      EXPECT_EQ(DestPath, "unchanged");
      EXPECT_EQ(Size, 77u);
    }
  }
}

TEST(ParseFileRecord, NeverTakesABytePairedWithALeadByteForASeparator) {
  const TCase Cases[] = {
      // "\x81=" is one character: the name runs to the next "=".
      {"F:\x81=x=dest:12", true, "\x81=x", "dest", 12},
      // The ":" after a lead byte is hidden; the last free one splits.
      {"F:a=b:12\x81:", true, "a", "b", 0},
      // With the only usable colon hidden there is no record.
      {"F:a=b\x81:12", false, "", "", 0},
      // A lead byte at the very end has no partner and hides nothing.
      {"F:a=b:12\x81", true, "a", "b", 0},
  };
  for (const TCase& C : Cases) {
    std::string FileName, DestPath;
    uint32_t Size = 77;
    ASSERT_EQ(ParseFileRecord(C.Line, FileName, Size, DestPath), C.IsRecord) << C.Line;
    if (!C.IsRecord) continue;
    EXPECT_EQ(FileName, C.FileName) << C.Line;
    EXPECT_EQ(Size, C.Size) << C.Line;
  }
}

TEST(ParseFileRecord, KeepsTheNameRawAndDecodesTheDestination) {
  // "ソフト" in Shift-JIS: the trail byte of "ソ" is 0x5C, a backslash as a single byte.
  const std::string Soft = "\x83\x5C\x83\x74\x83\x67";
  std::string FileName, DestPath;
  uint32_t Size = 0;
  ASSERT_TRUE(ParseFileRecord("F:" + Soft + ".txt=<INSTALLDIR>" + Soft + "\\" + Soft + ".txt:42", FileName, Size,
                              DestPath));
  EXPECT_EQ(FileName, Soft + ".txt");
  EXPECT_EQ(DestPath, "<INSTALLDIR>ソフト\\ソフト.txt");
  EXPECT_EQ(Size, 42u);
}

}  // namespace
