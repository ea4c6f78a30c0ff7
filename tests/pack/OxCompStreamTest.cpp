// The compressed stream adapter: codec choice by number, sizes of 0, the
// output limit, streams used from their current positions, and round trips.

#include "OxCompStream.h"

#include "OxCodecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// The counter cycles through 0 to 36, so the text repeats after 37 phrases and compresses well.
// The loop overshoots by less than a phrase, and the return cuts to exactly size bytes.
TBytes Sample(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "entry " + std::to_string(i % 37) + " of the pack; ";
  return TBytes(text.begin(), text.begin() + size);
}

TBytes Contents(TMemoryStream& stream) { return TBytes(stream.Memory(), stream.Memory() + stream.Size()); }

// Encodes input through the adapter; the compressed bytes, or empty on failure.
TBytes Compress(const TBytes& input, int codec) {
  TMemoryStream in, out;
  in.WriteBuffer(input.data(), input.size());
  // Writing left the position at the end, and the adapter reads from wherever the stream stands.
  in.SetPosition(0);
  TOxCompStream adapter;
  // Starting from -1 shows that a successful call sets the size itself.
  int size = -1;
  if (!adapter.EncodeBuffer(&in, static_cast<int>(input.size()), &out, &size, codec)) return {};
  EXPECT_EQ(size, out.Size());
  return Contents(out);
}

// Fills output even when decoding fails, so callers must go by the result. The caller supplies
// size, the length of the plain data.
bool Expand(const TBytes& compressed, int size, int codec, TBytes& output) {
  TMemoryStream in, out;
  in.WriteBuffer(compressed.data(), compressed.size());
  in.SetPosition(0);
  TOxCompStream adapter;
  const bool ok = adapter.DecodeBuffer(&in, static_cast<int>(compressed.size()), &out, size, codec);
  output = Contents(out);
  return ok;
}

TEST(OxCompStream, EveryCodecNumberRoundTrips) {
  const TBytes input = Sample(50000);
  for (int codec : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(codec);
    const TBytes compressed = Compress(input, codec);
    ASSERT_FALSE(compressed.empty());
    EXPECT_LT(compressed.size(), input.size());
    TBytes output;
    EXPECT_TRUE(Expand(compressed, 50000, codec, output));
    EXPECT_EQ(output, input);
  }
}

// An exact match of all 23 bytes for a run of 100 shows that the adapter adds no header or length
// of its own.
TEST(OxCompStream, WritesTheBareCodecStream) {
  const TBytes runStream = {0x17, 0x00, 0x64, 0x00, 0x00, 0x1B, 0x4C, 0xF1, 0xEC, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x6C, 0x00, 0x00, 0x13};
  EXPECT_EQ(Compress(TBytes(100, 0x61), 1), runStream);
}

TEST(OxCompStream, NumbersAboveTwoEncodeAsTheSmallestBlocksAndAnyNonZeroDecodes) {
  const TBytes input = Sample(5000);
  const TBytes mini = Compress(input, 3);
  EXPECT_EQ(Compress(input, 7), mini);
  EXPECT_NE(Compress(input, 2), mini);
  // Each stream is also decoded under numbers that did not make it. 0 is left out, as it selects a
  // different codec.
  for (const TBytes& stream : {mini, Compress(input, 2)}) {
    for (int codec : {1, 2, 3, 9, -1}) {
      TBytes output;
      EXPECT_TRUE(Expand(stream, 5000, codec, output));
      EXPECT_EQ(output, input);
    }
  }
}

TEST(OxCompStream, ZeroSizesFail) {
  TMemoryStream in, out;
  in.WriteBuffer("abc", 3);
  in.SetPosition(0);
  TOxCompStream adapter;
  int size = 77;
  EXPECT_FALSE(adapter.EncodeBuffer(&in, 0, &out, &size, 1));
  // A size of 0 leaves the caller's variable untouched, while the failures tested below set it to
  // 0.
  EXPECT_EQ(size, 77);
  EXPECT_FALSE(adapter.DecodeBuffer(&in, 0, &out, 3, 1));
  EXPECT_FALSE(adapter.DecodeBuffer(&in, 3, &out, 0, 1));
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(out.Size(), 0);
}

// For 3 bytes of input the limit is 6, too few for even the shortest stream of codec 1.
TEST(OxCompStream, StreamLongerThanTwiceTheInputFails) {
  TMemoryStream in, out;
  in.WriteBuffer("abc", 3);
  in.SetPosition(0);
  TOxCompStream adapter;
  int size = 77;
  EXPECT_FALSE(adapter.EncodeBuffer(&in, 3, &out, &size, 1));
  EXPECT_EQ(size, 0);
}

// Found by a fault campaign: near 2 GiB of input an encoder's worst case
// passes what its 32-bit counts hold, and compress wrote a stream that
// decompress refused. An input whose stream could pass 2 GiB is refused
// before a byte of it is read.
TEST(OxCompStream, AnInputWhoseStreamCouldPassTwoGibIsRefusedUnread) {
  // Reads nothing: any read would be the encoder starting.
  class TUnread : public TMemoryStream {
  public:
    // Returning 0 would make a started encoder fail too, so the count of reads, not the failure
    // alone, proves the early refusal.
    int64_t Read(void*, int64_t) override {
      ++Reads;
      return 0;
    }
    int Reads = 0;
  };
  // Taken and Refused are neighbours, so each pair pins the exact boundary. Codec 0 needs the most
  // headroom: 2147483647 - 1908874351 = 238609296 bytes, about an eighth of the input.
  const struct {
    int Codec;
    int Taken;    // the most it takes: its worst case is 2147483647 bytes or less
    int Refused;  // the least it refuses
  } cases[] = {{0, 1908874351, 1908874352}, {1, 2147090497, 2147090498}, {3, 2134974031, 2134974032}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Codec);
    EXPECT_TRUE(CodecTakes(c.Codec, c.Taken));
    EXPECT_LE(CodecWorstSize(c.Codec, c.Taken), INT32_MAX);
    EXPECT_FALSE(CodecTakes(c.Codec, c.Refused));
    TUnread in;
    TMemoryStream out;
    int size = 77;
    EXPECT_FALSE(TOxCompStream().EncodeBuffer(&in, c.Refused, &out, &size, c.Codec));
    EXPECT_EQ(in.Reads, 0);
    EXPECT_EQ(size, 0);
  }
}

TEST(OxCompStream, ShortInputFails) {
  TMemoryStream in, out;
  in.WriteBuffer("abcdefgh", 8);
  in.SetPosition(0);
  TOxCompStream adapter;
  int size = 77;
  // Claims 100 bytes where the stream holds 8.
  EXPECT_FALSE(adapter.EncodeBuffer(&in, 100, &out, &size, 1));
  EXPECT_EQ(size, 0);
  const TBytes compressed = Compress(Sample(3000), 2);
  TBytes output;
  // Expand passes the shortened length, so the decoder has to notice by itself that the stream
  // ends one byte early.
  EXPECT_FALSE(Expand(TBytes(compressed.begin(), compressed.end() - 1), 3000, 2, output));
}

TEST(OxCompStream, WorksFromTheCurrentPositionsWithoutSeeking) {
  const TBytes input = Sample(3000);
  TMemoryStream in, out;
  in.WriteBuffer("HEAD", 4);
  in.WriteBuffer(input.data(), input.size());
  in.WriteBuffer("TAIL", 4);
  in.SetPosition(4);
  out.WriteBuffer("OLD", 3);
  TOxCompStream adapter;
  int size = 0;
  ASSERT_TRUE(adapter.EncodeBuffer(&in, 3000, &out, &size, 1));
  // 4 bytes of HEAD plus 3000 of input: the encoder must stop before TAIL.
  EXPECT_EQ(in.Position(), 3004);
  EXPECT_EQ(out.Position(), 3 + size);

  TBytes written = Contents(out);
  EXPECT_EQ(TBytes(written.begin(), written.begin() + 3), TBytes({'O', 'L', 'D'}));
  written.erase(written.begin(), written.begin() + 3);
  EXPECT_EQ(written, Compress(input, 1));

  // Bytes after the compressed data check that decoding consumes exactly size bytes from position
  // 3 and leaves NEXT unread.
  out.WriteBuffer("NEXT", 4);
  out.SetPosition(3);
  TMemoryStream restored;
  ASSERT_TRUE(adapter.DecodeBuffer(&out, size, &restored, 3000, 1));
  EXPECT_EQ(out.Position(), 3 + size);
  EXPECT_EQ(Contents(restored), input);
}

} // namespace
