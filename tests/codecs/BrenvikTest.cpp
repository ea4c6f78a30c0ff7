// The block codec family: given streams, block layout per encoder, the model
// reset after stored blocks, round trips, the driver contract, and damaged
// streams (including every single-bit flip of a small stream).

#include "Oxbrenvik.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Encodes with a generous limit unless one is given.
template <class TEncoder>
bool EncodeBytes(const TBytes& input, TBytes& stream, int limit = -1) {
  TEncoder encoder;
  TMemorySource source(input);
  TMemorySink sink;
  const int size = static_cast<int>(input.size());
  // Any negative limit selects the default. The extra 64 bytes leave room for the six that a
  // stored block adds, which twice a tiny input does not cover.
  const bool ok = encoder.Encode(size, limit < 0 ? 2 * size + 64 : limit, source.CallBack(), sink.CallBack(), {});
  // Copied on failure too, so a test can see what was written before the encoder gave up.
  stream = sink.Data;
  if (ok) {
    EXPECT_EQ(encoder.OutSize(), static_cast<int>(stream.size()));
  }
  return ok;
}

template <class TEncoder>
TBytes Encoded(const TBytes& input) {
  TBytes stream;
  EXPECT_TRUE(EncodeBytes<TEncoder>(input, stream));
  return stream;
}

// Replaces output even when decoding fails, leaving the bytes delivered before the failure, which
// the short-stream tests compare.
bool DecodeBytes(const TBytes& stream, int outputSize, TBytes& output) {
  TBrenvikDecode decoder;
  TMemorySource source(stream);
  TMemorySink sink;
  const bool ok = decoder.Decode(static_cast<int>(stream.size()), outputSize, source.CallBack(), sink.CallBack(), {});
  output = sink.Data;
  return ok;
}

// A block's four-byte header: size counts header and body together, length the bytes the block
// decodes to. A stored block has size equal to length + 6.
struct TBlock {
  int size;
  int length;
};

std::vector<TBlock> Blocks(const TBytes& stream) {
  std::vector<TBlock> blocks;
  // Sizes must be non-zero, since size is the step to the next header. The bytes 09 00 03 00 give
  // size 9 and length 3.
  for (size_t at = 0; at + 4 <= stream.size();) {
    const TBlock b{stream[at] | stream[at + 1] << 8, stream[at + 2] | stream[at + 3] << 8};
    blocks.push_back(b);
    at += b.size;
  }
  return blocks;
}

TBytes Repeat(unsigned char value, size_t count) { return TBytes(count, value); }

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Brenvik, GivenStreams) {
  const TBytes abc = {0x61, 0x62, 0x63};
  // Stored, so 3 + 6 = 9 bytes. Sorting the rotations of "abc" gives index 0 and last column
  // "cab". Move-to-front then turns 00 00 63 61 62 into 00 00 63 62 63: moving 63 to the front
  // pushes 61 back to position 62, and both together push 62 back to 63.
  const TBytes abcStream = {0x09, 0x00, 0x03, 0x00, 0x00, 0x00, 0x63, 0x62, 0x63};
  // The size 0x17 is 23 bytes for 100 bytes of input; a stored block would take 106, so this is
  // the coded form.
  const TBytes runStream = {0x17, 0x00, 0x64, 0x00, 0x00, 0x1B, 0x4C, 0xF1, 0xEC, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x6C, 0x00, 0x00, 0x13};
  EXPECT_EQ(Encoded<TBrenvikEncode>(abc), abcStream);
  EXPECT_EQ(Encoded<TBrenvikEncode>(Repeat(0x61, 100)), runStream);

  TBytes output;
  EXPECT_TRUE(DecodeBytes(abcStream, 3, output));
  EXPECT_EQ(output, abc);
  EXPECT_TRUE(DecodeBytes(runStream, 100, output));
  EXPECT_EQ(output, Repeat(0x61, 100));
}

// A stored block needs size + 6 bytes: 5 bytes need 11 where 10 are allowed, 6 bytes need exactly
// 12. Below 6 the encoder must fail before its first write, leaving the stream empty.
TEST(Brenvik, LimitOfTwiceTheInputFailsUpToFiveBytes) {
  const TBytes text = TextBytes(6, 1);
  for (int size = 1; size <= 6; ++size) {
    SCOPED_TRACE(size);
    TBytes stream;
    const bool ok = EncodeBytes<TBrenvikEncode>(TBytes(text.begin(), text.begin() + size), stream, 2 * size);
    EXPECT_EQ(ok, size == 6);
    EXPECT_EQ(stream.empty(), size < 6);
  }
}

TEST(Brenvik, EachEncoderCutsItsOwnBlocksAndOneDecoderReadsThemAll) {
  const TBytes input = TextBytes(40000, 2);
  const TBytes streams[] = {Encoded<TBrenvikEncode>(input), Encoded<TBrenvikLEEncode>(input),
                            Encoded<TBrenvikMiniEncode>(input)};
  // 40,000 bytes are 32,768 + 7,232, or four times 8,192 + 7,232, or 39 times 1,024 + 64. The last
  // list gets its 64 below.
  const std::vector<int> expected[] = {
      {32768, 7232}, {8192, 8192, 8192, 8192, 7232}, std::vector<int>(39, 1024)};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    std::vector<int> lengths;
    for (const TBlock& b : Blocks(streams[k])) {
      lengths.push_back(b.length);
      EXPECT_LT(b.size, b.length + 6);  // text always codes smaller
    }
    std::vector<int> want = expected[k];
    if (k == 2) want.push_back(64);
    EXPECT_EQ(lengths, want);
    TBytes output;
    EXPECT_TRUE(DecodeBytes(streams[k], 40000, output));
    EXPECT_EQ(output, input);
  }
}

// Random bytes are stored; the text block after them is coded with a fresh
// model and the move-to-front list the random block left.
TEST(Brenvik, StoredBlockThenCodedBlockWithTheModelStartedAfresh) {
  const TBytes noise = RandomBytes(1024, 3);
  const TBytes text = TextBytes(1024, 4);
  const TBytes stream = Encoded<TBrenvikMiniEncode>(Concat(noise, text));

  TBWTEncode bwt;
  ASSERT_TRUE(bwt.CreateBuffer());
  // One object codes both blocks in stream order, because its list carries over from the first to
  // the second; swapping the calls or using two objects would not match the stream.
  TMTFEncode mtf;
  // Two bytes more than the block, because the transform puts the primary index in front.
  TBytes first(1026), second(1026);
  ASSERT_TRUE(bwt.Encode(noise.data(), first.data(), 1024));
  ASSERT_TRUE(mtf.Encode(first.data(), 1026));
  ASSERT_TRUE(bwt.Encode(text.data(), second.data(), 1024));
  ASSERT_TRUE(mtf.Encode(second.data(), 1026));
  // Has seen no data, so a match with the second block's payload shows that the encoder dropped
  // what its model learned before.
  TRangeEncode fresh;
  ASSERT_TRUE(fresh.CreateBuffer());
  TBytes payload(2048);
  ASSERT_TRUE(fresh.Encode(second.data(), payload.data(), 1026, 2048));
  payload.resize(fresh.OutSize());

  const TBytes storedHeader = {0x06, 0x04, 0x00, 0x04};  // S = 1,030, L = 1,024
  const int codedSize = static_cast<int>(payload.size()) + 4;
  const TBytes codedHeader = {static_cast<unsigned char>(codedSize & 0xFF), static_cast<unsigned char>(codedSize >> 8),
                              0x00, 0x04};
  // The stored body is the noise after the sort and move-to-front, not the raw bytes, so the
  // decoder has to undo both steps for stored blocks as well.
  EXPECT_EQ(stream, Concat(Concat(Concat(storedHeader, first), codedHeader), payload));

  TBytes output;
  EXPECT_TRUE(DecodeBytes(stream, 2048, output));
  EXPECT_EQ(output, Concat(noise, text));
}

TEST(Brenvik, VariedInputsRoundTripThroughAllEncoders) {
  // Sizes sit around the block lengths: 1,023 and 1,025 beside 1,024, 8,193 one past 8,192, and
  // 65,536 exactly two blocks of 32,768. The 9,000-byte parts make the kind of data change inside
  // a block.
  std::vector<TBytes> inputs = {
      {0x00},
      TextBytes(1023, 5),
      TextBytes(1025, 6),
      RecordBytes(8193, 7),
      RunBytes(70000, 8),
      RandomBytes(33000, 9),
      Concat(RandomBytes(9000, 10), Concat(TextBytes(9000, 11), RandomBytes(9000, 12))),
      Repeat(0x00, 65536),
  };
  for (const TBytes& input : inputs) {
    SCOPED_TRACE(input.size());
    const TBytes streams[] = {Encoded<TBrenvikEncode>(input), Encoded<TBrenvikLEEncode>(input),
                              Encoded<TBrenvikMiniEncode>(input)};
    for (const TBytes& stream : streams) {
      TBytes output;
      EXPECT_TRUE(DecodeBytes(stream, static_cast<int>(input.size()), output));
      EXPECT_EQ(output, input);
    }
  }
}

TEST(Brenvik, DecoderStopsAtTheOutputSizeAndFailsOnAShortStream) {
  const TBytes input = TextBytes(5000, 13);
  const TBytes stream = Encoded<TBrenvikMiniEncode>(input);
  TBytes output;
  // Fewer bytes wanted than the blocks hold: exactly that many, and success.
  EXPECT_TRUE(DecodeBytes(stream, 1500, output));
  // 1,500 ends inside the second block, which covers bytes 1,024 to 2,047, so the decoder must
  // trim what that block delivers.
  EXPECT_EQ(output, TBytes(input.begin(), input.begin() + 1500));
  // More wanted than the stream holds: its blocks, then failure.
  EXPECT_FALSE(DecodeBytes(stream, 6000, output));
  EXPECT_EQ(output, input);
  // A stream cut inside its third block: two blocks, then failure.
  const std::vector<TBlock> blocks = Blocks(stream);
  // Five bytes into the third block: its header and one body byte. Nothing of the cut block is
  // delivered, so 2 * 1,024 bytes remain.
  const size_t cut = blocks[0].size + blocks[1].size + 5;
  EXPECT_FALSE(DecodeBytes(TBytes(stream.begin(), stream.begin() + cut), 5000, output));
  EXPECT_EQ(output, TBytes(input.begin(), input.begin() + 2048));
}

TEST(Brenvik, DamagedStreamsFail) {
  // Stored block of "banana" whose index bytes decode to 6, one past the block.
  TBytes pastIndex = {0x06, 0x00, 0x62, 0x61, 0x6E, 0x61, 0x6E, 0x61};
  TMTFEncode mtf;
  // The index goes through move-to-front together with the block, so the bad value has to be in
  // place before this call.
  ASSERT_TRUE(mtf.Encode(pastIndex.data(), 8));
  pastIndex = Concat({0x0C, 0x00, 0x06, 0x00}, pastIndex);

  // A coded body of two symbols standing for a block of three bytes: its end
  // symbol comes one byte early.
  TRangeEncode range;
  ASSERT_TRUE(range.CreateBuffer());
  TBytes payload(16);
  const unsigned char twoSymbols[] = {0x00, 0x00, 0x63, 0x62};
  ASSERT_TRUE(range.Encode(twoSymbols, payload.data(), 3, 16));
  payload.resize(range.OutSize());
  const unsigned char s = static_cast<unsigned char>(payload.size() + 4);
  const TBytes earlyEnd = Concat({s, 0x00, 0x03, 0x00}, payload);

  const TBytes valid = {0x09, 0x00, 0x03, 0x00, 0x00, 0x00, 0x63, 0x62, 0x63};
  struct TCase {
    const char* name;
    TBytes stream;
    int outputSize;
  };
  // Size and length decide how a body is read: size 8 with length 5 is not 5 + 6, so it counts as
  // a coded body of four bytes. The trailing-byte case asks for 6 bytes because with 3 the decoder
  // would stop after the first block and succeed.
  const TCase cases[] = {
      {"block size below a header", {0x03, 0x00, 0x03, 0x00, 0x00}, 3},
      {"block size of a header and nothing", {0x06, 0x00, 0x03, 0x00, 0x00, 0x00}, 3},
      {"coded body below five bytes", {0x08, 0x00, 0x05, 0x00, 0x00, 0x00, 0x63, 0x62}, 5},
      {"block length 0", {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x63, 0x62, 0x63}, 3},
      {"block length above 32,768", Concat({0x0B, 0x00, 0x01, 0x80}, TBytes(7, 0)), 3},
      {"primary index past the block", pastIndex, 6},
      {"end symbol before the block is full", earlyEnd, 3},
      {"block size past the stream", {0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0x63, 0x62, 0x63}, 3},
      {"one byte where a header should be", Concat(valid, {0x09}), 6},
      {"stream cut inside the first block", TBytes(valid.begin(), valid.begin() + 7), 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes output;
    EXPECT_FALSE(DecodeBytes(c.stream, c.outputSize, output));
  }
}

// Every bit of a small stream of a coded and a stored block flipped in turn:
// the decoder may fail or succeed, but never reads or writes outside a
// buffer, and never delivers more than the output size.
TEST(Brenvik, EveryBitFlipDecodesSafely) {
  // The cut at 1,024 puts text and noise in a block each. The asserts below make sure that one is
  // coded and the other stored, so the flips reach both paths.
  const TBytes input = Concat(TextBytes(1024, 14), RandomBytes(150, 15));
  const TBytes stream = Encoded<TBrenvikMiniEncode>(input);
  const std::vector<TBlock> blocks = Blocks(stream);
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_LT(blocks[0].size, 1024 + 6);
  ASSERT_EQ(blocks[1].size, 150 + 6);
  int failures = 0;
  for (size_t bit = 0; bit < stream.size() * 8; ++bit) {
    TBytes damaged = stream;
    damaged[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    TBytes output;
    const bool ok = DecodeBytes(damaged, static_cast<int>(input.size()), output);
    ASSERT_LE(output.size(), input.size());
    // Contents are not compared: a flip in a body may decode to other bytes of the right count.
    if (ok) {
      ASSERT_EQ(output.size(), input.size());
    }
    failures += !ok;
  }
  EXPECT_GT(failures, 0);
}

TEST(Brenvik, ProgressIsReportedPerBlockEndingAt100) {
  const TBytes input = TextBytes(2500, 16);
  TBrenvikMiniEncode encoder;
  TMemorySource source(input);
  TMemorySink sink;
  TProgressLog progress;
  ASSERT_TRUE(encoder.Encode(2500, 5000, source.CallBack(), sink.CallBack(), progress.CallBack()));
  // 1,024 of 2,500 is 40.96 % and 2,048 is 81.92 %, both truncated. There is one read per block,
  // the last taking the 452 bytes left.
  EXPECT_EQ(progress.Percents, (std::vector<int>{40, 81, 100}));
  EXPECT_EQ(source.Counts, (std::vector<int>{1024, 1024, 452}));
  EXPECT_EQ(sink.Counts.size(), 3u);

  TBrenvikDecode decoder;
  TMemorySource compressed(sink.Data);
  TMemorySink output;
  TProgressLog decodeProgress;
  ASSERT_TRUE(decoder.Decode(static_cast<int>(sink.Data.size()), 2500, compressed.CallBack(), output.CallBack(),
                             decodeProgress.CallBack()));
  EXPECT_EQ(decodeProgress.Percents.size(), 3u);
  EXPECT_EQ(decodeProgress.Percents.back(), 100);
  EXPECT_EQ(compressed.Counts.size(), 6u);  // header and rest of each block
  EXPECT_EQ(output.Data, input);
}

TEST(Brenvik, FailingCallbacksFailTheCallAndLeaveTheObjectReusable) {
  const TBytes input = TextBytes(3000, 17);
  TBrenvikMiniEncode encoder;
  {
    TMemorySource source(input);
    source.FailAtCall = 0;
    TMemorySink sink;
    EXPECT_FALSE(encoder.Encode(3000, 6000, source.CallBack(), sink.CallBack(), {}));
    EXPECT_TRUE(sink.Counts.empty());
  }
  {
    TMemorySource source(input);
    TMemorySink sink;
    // Lets the first block out and fails the second, so the encoder stops with its move-to-front
    // list already changed.
    sink.FailAtCall = 1;
    EXPECT_FALSE(encoder.Encode(3000, 6000, source.CallBack(), sink.CallBack(), {}));
  }
  TMemorySource source(input);
  TMemorySink sink;
  ASSERT_TRUE(encoder.Encode(3000, 6000, source.CallBack(), sink.CallBack(), {}));
  // Equal to the output of a new encoder, so neither failed call left state behind.
  EXPECT_EQ(sink.Data, Encoded<TBrenvikMiniEncode>(input));

  TBrenvikDecode decoder;
  TMemorySource compressed(sink.Data);
  TMemorySink failing;
  failing.FailAtCall = 0;
  EXPECT_FALSE(decoder.Decode(static_cast<int>(sink.Data.size()), 3000, compressed.CallBack(), failing.CallBack(), {}));
  TBytes output;
  EXPECT_TRUE(DecodeBytes(sink.Data, 3000, output));
  EXPECT_EQ(output, input);
}

TEST(Brenvik, EmptyInputAndNestedCalls) {
  TBrenvikEncode encoder;
  TBrenvikDecode decoder;
  EXPECT_TRUE(encoder.Encode(0, 0, {}, {}, {}));
  EXPECT_EQ(encoder.OutSize(), 0);
  // An empty stream succeeds though 10 bytes were asked for, unlike a non-empty stream that ends
  // early.
  EXPECT_TRUE(decoder.Decode(0, 10, {}, {}, {}));

  // A read callback that calls back into the busy encoder is refused.
  const TBytes input = TextBytes(100, 18);
  TMemorySource source(input);
  // Starts true so that the check below also fails if the callback never ran.
  bool nested = true;
  auto reentrant = [&](unsigned char* buffer, int count) {
    nested = encoder.Encode(10, 20, {}, {}, {});
    return source.Read(buffer, count);
  };
  TMemorySink sink;
  EXPECT_TRUE(encoder.Encode(100, 200, TCodecIOCallBack::Of(reentrant), sink.CallBack(), {}));
  EXPECT_FALSE(nested);
  TBytes output;
  EXPECT_TRUE(DecodeBytes(sink.Data, 100, output));
  EXPECT_EQ(output, input);
}

} // namespace
