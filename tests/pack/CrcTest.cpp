#include "pack/OxCrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct KnownCrc {
  TCrcType Type;
  const char* Text;
  uint16_t Crc;
};

TEST(CrcCheck, KnownValues) {
  const KnownCrc cases[] = {
      {ctCcitt, "123456789", 0x6F91}, {ctPolyC001, "123456789", 0x7ABB},
      {ctCcitt, "abc", 0x61DA},       {ctPolyC001, "abc", 0x564E},
      {ctCcitt, "", 0xFFFF},          {ctPolyC001, "", 0xFFFF},
  };
  TCrcCheck crc;
  for (const auto& c : cases) {
    crc.SetCrcType(c.Type);
    EXPECT_EQ(crc.Crc(c.Text, int(std::strlen(c.Text))), c.Crc) << c.Text << " type " << int(c.Type);
  }
}

TEST(CrcCheck, TableEntriesAndDefaultType) {
  TCrcCheck crc;
  EXPECT_EQ(crc.GetCrcType(), ctCcitt);
  EXPECT_EQ(crc.CrcTable()[1], 0x1189);
  EXPECT_EQ(crc.CrcTable()[128], 0x8408);
  crc.SetCrcType(ctPolyC001);
  EXPECT_EQ(crc.CrcTable()[1], 0x8081);
  EXPECT_EQ(crc.CrcTable()[128], 0xC001);
  // Any value but ctPolyC001 builds the default table.
  crc.SetCrcType(TCrcType(7));
  EXPECT_EQ(crc.CrcTable()[1], 0x1189);
}

TEST(CrcCheck, RunningCrcAcrossCallsAndEmptyCounts) {
  TCrcCheck crc;
  uint16_t c = crc.UpDateCrc(CrcStart, "1234", 4);
  c = crc.UpDateCrc(c, "56789", 5);
  EXPECT_EQ(c, 0x6F91);
  EXPECT_EQ(crc.UpDateCrc(0x1234, "x", 0), 0x1234);
  EXPECT_EQ(crc.UpDateCrc(0x1234, "x", -5), 0x1234);
}

// The several-bytes-per-step loop must give what one lookup per byte gives,
// for every length and alignment around its step size.
TEST(CrcCheck, FastLoopMatchesBytewiseDefinition) {
  std::mt19937 rng(5);
  std::vector<uint8_t> data(4096 + 16);
  for (auto& b : data) b = uint8_t(rng());
  for (TCrcType type : {ctCcitt, ctPolyC001}) {
    TCrcCheck crc;
    crc.SetCrcType(type);
    for (int start = 0; start < 9; ++start)
      for (int len : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 4096}) {
        uint16_t expected = 0xFFFF;
        for (int i = 0; i < len; ++i)
          expected = uint16_t(crc.CrcTable()[(expected ^ data[start + i]) & 0xFF] ^ (expected >> 8));
        ASSERT_EQ(crc.Crc(data.data() + start, len), expected) << "start " << start << " len " << len;
      }
  }
}

// Where the processor multiplies without carries, runs of 128 bytes and
// more are folded (from 256 on with 64-byte vectors where it has those):
// every length and alignment around the steps, and a running CRC carried in,
// must give what the table gives.
TEST(CrcCheck, FoldingMatchesTheTable) {
  std::mt19937 rng(9);
  std::vector<uint8_t> data(70000);
  for (auto& b : data) b = uint8_t(rng());
  for (TCrcType type : {ctCcitt, ctPolyC001}) {
    TCrcCheck crc;
    crc.SetCrcType(type);
    for (int start = 0; start < 16; ++start)
      for (int len = 0; len <= 1100; ++len) {
        const uint16_t running = uint16_t(rng());
        ASSERT_EQ(crc.UpDateCrc(running, data.data() + start, len),
                  crc.UpDateCrcByTable(running, data.data() + start, len))
            << "type " << int(type) << " start " << start << " len " << len;
      }
    EXPECT_EQ(crc.UpDateCrc(CrcStart, data.data() + 3, 65536), crc.UpDateCrcByTable(CrcStart, data.data() + 3, 65536));
  }
}

}  // namespace
