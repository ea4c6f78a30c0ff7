#include "OxCrc.h"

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
  const KnownCrc Cases[] = {
      {ctCcitt, "123456789", 0x6F91}, {ctPolyC001, "123456789", 0x7ABB},
      {ctCcitt, "abc", 0x61DA},       {ctPolyC001, "abc", 0x564E},
      {ctCcitt, "", 0xFFFF},          {ctPolyC001, "", 0xFFFF},
  };
  TCrcCheck Check;
  for (const auto& C : Cases) {
    Check.SetCrcType(C.Type);
    EXPECT_EQ(Check.Crc(C.Text, int(std::strlen(C.Text))), C.Crc) << C.Text << " type " << int(C.Type);
  }
}

TEST(CrcCheck, TableEntriesAndDefaultType) {
  TCrcCheck Check;
  EXPECT_EQ(Check.GetCrcType(), ctCcitt);
  EXPECT_EQ(Check.CrcTable()[1], 0x1189);
  EXPECT_EQ(Check.CrcTable()[128], 0x8408);
  Check.SetCrcType(ctPolyC001);
  EXPECT_EQ(Check.CrcTable()[1], 0x8081);
  EXPECT_EQ(Check.CrcTable()[128], 0xC001);
  // Any value but ctPolyC001 builds the default table.
  Check.SetCrcType(TCrcType(7));
  EXPECT_EQ(Check.CrcTable()[1], 0x1189);
}

TEST(CrcCheck, RunningCrcAcrossCallsAndEmptyCounts) {
  TCrcCheck Check;
  uint16_t Crc = Check.UpDateCrc(CrcStart, "1234", 4);
  Crc = Check.UpDateCrc(Crc, "56789", 5);
  EXPECT_EQ(Crc, 0x6F91);
  EXPECT_EQ(Check.UpDateCrc(0x1234, "x", 0), 0x1234);
  EXPECT_EQ(Check.UpDateCrc(0x1234, "x", -5), 0x1234);
}

// The several-bytes-per-step loop must give what one lookup per byte gives,
// for every length and alignment around its step size.
TEST(CrcCheck, FastLoopMatchesBytewiseDefinition) {
  std::mt19937 Rng(5);
  std::vector<uint8_t> Data(4096 + 16);
  for (auto& B : Data) B = uint8_t(Rng());
  for (TCrcType Type : {ctCcitt, ctPolyC001}) {
    TCrcCheck Check;
    Check.SetCrcType(Type);
    for (int Start = 0; Start < 9; ++Start)
      for (int Len : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 4096}) {
        uint16_t Expected = 0xFFFF;
        for (int I = 0; I < Len; ++I)
          Expected = uint16_t(Check.CrcTable()[(Expected ^ Data[Start + I]) & 0xFF] ^ (Expected >> 8));
        ASSERT_EQ(Check.Crc(Data.data() + Start, Len), Expected) << "start " << Start << " len " << Len;
      }
  }
}

// Chunk by chunk, the same CRC as in one piece; a short chunk is reported
// but does not stop the reading (the pack CRC pass relies on that).
TEST(CrcCheck, ChunkedCrcReadsEveryChunk) {
  std::vector<uint8_t> Data(1000);
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = uint8_t(I * 7 + 3);
  TCrcCheck Check;
  for (int Count : {0, 1, 99, 100, 101, 1000}) {
    std::vector<int> Asked;
    size_t At = 0;
    uint16_t Crc = 0;
    EXPECT_TRUE(Check.ChunkedCrc(
        Count, 100,
        [&](uint8_t* Buffer, int N) {
          Asked.push_back(N);
          std::memcpy(Buffer, Data.data() + At, size_t(N));
          At += size_t(N);
          return true;
        },
        Crc));
    EXPECT_EQ(Crc, Check.Crc(Data.data(), Count)) << Count;
    EXPECT_EQ(Asked.size(), size_t((Count + 99) / 100)) << Count;
    if (!Asked.empty()) {
      EXPECT_EQ(Asked.back(), Count % 100 ? Count % 100 : 100);
    }
  }
  int Calls = 0;
  uint16_t Crc = 0;
  EXPECT_FALSE(Check.ChunkedCrc(
      250, 100, [&](uint8_t*, int) { return ++Calls != 1; }, Crc));
  EXPECT_EQ(Calls, 3);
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
