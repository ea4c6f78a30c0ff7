#include "OxFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PackFormat, HeaderBytesAreLittleEndian) {
  TOxPackHeader h;
  h.DataSize = 564672;
  h.FileNum = 3;
  uint8_t out[OxHeaderSize];
  WriteHeader(h, out);
  const Bytes expected = {'O', 'x', 'P', 'a', 'c', 'k', 0x00, 0x03, 0xC0, 0x9D, 0x08, 0x00, 3, 0, 0, 0};
  EXPECT_EQ(Bytes(out, out + 16), expected);

  out[6] = 0x01;
  out[12] = 0xFF, out[13] = 0xFF, out[14] = 0xFF, out[15] = 0xFF;
  const TOxPackHeader back = ReadHeader(out);
  EXPECT_EQ(back.Version, 0x0301);
  EXPECT_EQ(back.DataSize, 564672);
  EXPECT_EQ(back.FileNum, -1);
}

TEST(PackFormat, Table3RecordLayout) {
  TOxFileTable3 r;
  MakeFTName("Setup.dat", r);
  r.Offset = 0x10203040;
  r.Size = 0x01020304;
  r.DSize = -2;
  r.Comp = ckBrenvik;
  r.IsCrc = 1;
  r.Crc = 0xBEEF;
  r.Time = TFileTime::FromTicks(OxLegacyTime);
  uint8_t out[OxTable3Size];
  WriteTable3(r, out);

  Bytes expected(48, 0);
  std::memcpy(expected.data(), "Setup", 5);
  std::memcpy(expected.data() + 21, "dat", 3);
  const uint8_t tail[] = {0x40, 0x30, 0x20, 0x10, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,
                          2,    1,    0xEF, 0xBE, 0x00, 0x98, 0xEE, 0xA8, 0xDE, 0x1D, 0xB4, 0x01};
  std::memcpy(expected.data() + 24, tail, sizeof tail);
  EXPECT_EQ(Bytes(out, out + 48), expected);

  const TOxFileTable3 back = ReadTable3(out);
  EXPECT_EQ(FTDisplayName(back), "Setup.dat");
  EXPECT_EQ(back.Offset, r.Offset);
  EXPECT_EQ(back.DSize, -2);
  EXPECT_EQ(back.Crc, 0xBEEF);
  EXPECT_EQ(back.Time, r.Time);
}

TEST(PackFormat, NegativeKindIsSignExtended) {
  uint8_t rec[OxTable3Size] = {};
  rec[36] = 0xFE;
  EXPECT_EQ(ReadTable3(rec).Comp, -2);
}

TEST(PackFormat, LegacyRecordsAreWidenedWithDefaults) {
  // Bytes 32..39 would be DSize and Comp in the 40-byte record; the 32-byte
  // record has no such fields, so they must not be read.
  uint8_t rec[OxTable2Size] = {};
  std::memcpy(rec, "old", 3);
  std::memcpy(rec + 21, "txt", 3);
  rec[24] = 0x20;             // Offset 32
  rec[28] = 100;              // Size 100
  rec[32] = 60;               // DSize 60 (version 0x0200 only)
  rec[36] = ckQuorrel;        // Comp (version 0x0200 only)
  rec[37] = 1, rec[38] = 0x55;  // not read in either version

  const TOxFileTable3 v1 = ReadTableRecord(rec, OxVersion1);
  EXPECT_EQ(FTDisplayName(v1), "old.txt");
  EXPECT_EQ(v1.Offset, 32);
  EXPECT_EQ(v1.Size, 100);
  EXPECT_EQ(v1.DSize, 100);
  EXPECT_EQ(v1.Comp, ckNon);
  EXPECT_EQ(v1.IsCrc, 0);
  EXPECT_EQ(v1.Crc, 0);
  EXPECT_EQ(v1.Time.HighDateTime, 0x01B41DDEu);
  EXPECT_EQ(v1.Time.LowDateTime, 0xA8EE9800u);

  const TOxFileTable3 v2 = ReadTableRecord(rec, OxVersion2);
  EXPECT_EQ(v2.DSize, 60);
  EXPECT_EQ(v2.Comp, ckQuorrel);
  EXPECT_EQ(v2.IsCrc, 0);
  EXPECT_EQ(v2.Crc, 0);
  EXPECT_EQ(v2.Time.Ticks(), OxLegacyTime);
}

TEST(PackFormat, RecordSizePerVersion) {
  EXPECT_EQ(TableRecordSize(0x0100), 32);
  EXPECT_EQ(TableRecordSize(0x0200), 40);
  EXPECT_EQ(TableRecordSize(0x0300), 48);
  EXPECT_EQ(TableRecordSize(0x0301), 48);
  EXPECT_EQ(TableRecordSize(0x0400), 0);
  EXPECT_EQ(TableRecordSize(0x0003), 0);
}

struct NameCase {
  std::string Entry;
  std::string Name;  // bytes of the Name field up to the first NUL
  std::string Ext;
  std::string Shown;
};

TEST(PackFormat, NameSplittingAndDisplayForm) {
  const std::string base21 = "abcdefghijklmnopqrstu";
  const std::string sjis = "\x83\x65\x83\x58\x83\x67";  // three double-byte characters
  const NameCase cases[] = {
      {"index.html", "index", "htm", "index.htm"},
      {"readme", "readme", "", "readme"},
      {".profile", ".profile", "", ".profile"},
      {"a.b.c", "a.b", "c", "a.b.c"},
      {"abc.", "abc", "", "abc"},
      {base21 + ".txt", base21, "txt", base21 + ".txt"},
      {base21 + "vwxyz", base21, "", base21},
      {sjis + ".txt", sjis, "txt", sjis + ".txt"},
      // The cut is by bytes, even inside a double-byte character.
      {"a." + sjis, "a", "\x83\x65\x83", "a.\x83\x65\x83"},
  };
  for (const auto& c : cases) {
    TOxFileTable3 r;
    std::memset(r.Name, 'Z', sizeof r.Name);  // padding must be written, not assumed
    std::memset(r.Ext, 'Z', sizeof r.Ext);
    MakeFTName(c.Entry, r);
    std::string name(r.Name, OxNameSize), ext(r.Ext, OxExtSize);
    EXPECT_EQ(name, c.Name + std::string(OxNameSize - c.Name.size(), '\0')) << c.Entry;
    EXPECT_EQ(ext, c.Ext + std::string(OxExtSize - c.Ext.size(), '\0')) << c.Entry;
    EXPECT_EQ(FTDisplayName(r), c.Shown) << c.Entry;
  }
}

TEST(PackFormat, DeletedRecordShowsEmpty) {
  TOxFileTable3 r;
  MakeFTName("gone.txt", r);
  std::memset(r.Name, 0, sizeof r.Name);
  std::memset(r.Ext, 0, sizeof r.Ext);
  EXPECT_TRUE(r.IsDeleted());
  EXPECT_EQ(FTDisplayName(r), "");

  // The first Name byte decides; an Ext left in a crafted record stays unseen.
  MakeFTName("gone.txt", r);
  r.Name[0] = 0;
  EXPECT_TRUE(r.IsDeleted());
  EXPECT_EQ(FTDisplayName(r), "");
}

TEST(PackFormat, UpperCasingLeavesDoubleByteCharactersAlone) {
  // 0x82 0x61 is a double-byte character whose trail byte is 'a'.
  EXPECT_EQ(MbUpperCase("Setup.dat"), "SETUP.DAT");
  EXPECT_EQ(MbUpperCase("\x82\x61x"), "\x82\x61X");
  EXPECT_EQ(MbUpperCase("\xE0\x7Az\xFC\x62"), "\xE0\x7AZ\xFC\x62");
  // Half-width katakana (0xA1-0xDF) are single bytes; the next byte is a letter.
  EXPECT_EQ(MbUpperCase("\xB1q"), "\xB1Q");
  EXPECT_EQ(MbUpperCase("\x80q\xA0q\xFDq"), "\x80Q\xA0Q\xFDQ");
  // A lead byte at the end stands alone.
  EXPECT_EQ(MbUpperCase("a\x81"), "A\x81");
}

TEST(PackFormat, KindCodecTable) {
  const int expected[] = {-1, 0, 1, -1, 2, 3};
  for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(KindToCodec(kind), expected[kind]);
  EXPECT_EQ(KindToCodec(-1), -1);
  EXPECT_EQ(KindToCodec(6), -1);
}

}  // namespace
