// The range coder and its model: given payloads, the model's start, the
// model carried across calls, and payloads that do not fit or are damaged.

#include "RangeCoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

// Pins the coder's output to fixed payloads and checks that encoder and decoder stay in step. Each
// coder's model adapts as bytes pass and is kept between calls, so a decoder has to take payloads
// in the order they were encoded, from the same starting state. Cases that fail or stop early call
// Encode and Decode directly instead of through Code and Uncode.
const TBytes Abc = {0x61, 0x62, 0x63};
// Coded from the initial table. The last three bytes hold the payload's own length, high byte
// first: 00 00 0A is 10.
const TBytes AbcPayload = {0x00, 0xE9, 0xDB, 0xE2, 0x3C, 0x3F, 0xCA, 0x00, 0x00, 0x0A};

TBytes Code(TRangeEncode& encoder, const TBytes& source) {
  TBytes out(2 * source.size() + 16);
  EXPECT_TRUE(encoder.Encode(source.data(), out.data(), static_cast<int>(source.size()),
                             static_cast<int>(out.size())));
  out.resize(encoder.OutSize());
  return out;
}

// count has to be the source's length, since the payload's length field does not give it. Decode
// can return true with fewer bytes, hence the OutSize check.
TBytes Uncode(TRangeDecode& decoder, const TBytes& payload, size_t count) {
  TBytes out(count);
  EXPECT_TRUE(decoder.Decode(payload.data(), out.data(), static_cast<int>(payload.size()),
                             static_cast<int>(count)));
  EXPECT_EQ(decoder.OutSize(), static_cast<int>(count));
  return out;
}

class RangeCoderTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so both models begin at the initial table. A
  // fatal failure here skips the test body.
  void SetUp() override {
    ASSERT_TRUE(encoder.CreateBuffer());
    ASSERT_TRUE(decoder.CreateBuffer());
  }
  TRangeEncode encoder;
  TRangeDecode decoder;
};

TEST_F(RangeCoderTest, GivenPayloads) {
  EXPECT_EQ(Code(encoder, Abc), AbcPayload);
  EXPECT_EQ(Uncode(decoder, AbcPayload, 3), Abc);

  TRangeEncode fresh;
  ASSERT_TRUE(fresh.CreateBuffer());
  EXPECT_EQ(Code(fresh, {0x00, 0x00, 0x63, 0x62, 0x63}),
            (TBytes{0x00, 0x1B, 0x5D, 0x49, 0x69, 0xD2, 0x82, 0x00, 0x00, 0x0A}));
}

TEST_F(RangeCoderTest, ModelStartsFromTheInitialTable) {
  for (const TQSModel* model : {&encoder.Model(), &decoder.Model()}) {
    EXPECT_EQ(model->Cumulative(0), 0);
    EXPECT_EQ(model->Cumulative(1), 1400);
    EXPECT_EQ(model->Cumulative(2), 2040);
    EXPECT_EQ(model->Cumulative(256), 4094);
    EXPECT_EQ(model->Cumulative(257), 4096);
    // Left and NextLeft together make up one interval: 21 + 15 = 36 updates.
    EXPECT_EQ(model->Interval(), 36);
    EXPECT_EQ(model->Increment(), 55);
    EXPECT_EQ(model->NextLeft(), 15);
    EXPECT_EQ(model->Left(), 21);
  }
  // Symbol 0 owns 0 to 1399; symbol 256, one past the byte values, owns the last two slots, 4094
  // and 4095.
  EXPECT_EQ(decoder.Model().GetSymbol(0), 0);
  EXPECT_EQ(decoder.Model().GetSymbol(1399), 0);
  EXPECT_EQ(decoder.Model().GetSymbol(1400), 1);
  EXPECT_EQ(decoder.Model().GetSymbol(4094), 256);
  EXPECT_EQ(decoder.Model().GetSymbol(4095), 256);
}

TEST(QSModel, TableThatMissesTheTotalFallsBackToEvenFrequencies) {
  // These ones add up to 257, not to the 4096 that 12 bits call for. Shared evenly, 4096 = 257 *
  // 15 + 241, so the first 241 symbols get one extra.
  std::vector<int> table(257, 1);
  TQSModel model;
  ASSERT_TRUE(model.Init(257, 12, 2000, table.data(), false));
  // 241 symbols of 16 and 16 of 15 before the first halving.
  EXPECT_EQ(model.Cumulative(1), 16);
  EXPECT_EQ(model.Cumulative(241), 241 * 16);
  EXPECT_EQ(model.Cumulative(242), 241 * 16 + 15);
  EXPECT_EQ(model.GetSymbol(4095), 256);
}

TEST_F(RangeCoderTest, EmptySourceWritesNothingAndLeavesTheModel) {
  unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_TRUE(encoder.Encode(Abc.data(), out, 0, 4));
  EXPECT_EQ(encoder.OutSize(), 0);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_TRUE(decoder.Decode(AbcPayload.data(), out, 0, 4));
  EXPECT_EQ(decoder.OutSize(), 0);
  EXPECT_EQ(Code(encoder, Abc), AbcPayload);
}

TEST_F(RangeCoderTest, ModelAdaptsAcrossCallsUntilReset) {
  // The first rescale step runs at the 37th update: two short calls still
  // see the initial table, a third after 40 symbols does not.
  const TBytes forty(40, 0x05);
  const TBytes first = Code(encoder, Abc);
  const TBytes second = Code(encoder, Abc);
  const TBytes long40 = Code(encoder, forty);
  const TBytes third = Code(encoder, Abc);
  EXPECT_EQ(first, AbcPayload);
  EXPECT_EQ(second, AbcPayload);
  EXPECT_NE(third, AbcPayload);

  // The decoder replays all four payloads in order. Without long40 its model would lag behind and
  // third would be decoded with the wrong table.
  EXPECT_EQ(Uncode(decoder, first, 3), Abc);
  EXPECT_EQ(Uncode(decoder, second, 3), Abc);
  EXPECT_EQ(Uncode(decoder, long40, 40), forty);
  EXPECT_EQ(Uncode(decoder, third, 3), Abc);

  ASSERT_TRUE(encoder.ResetModel());
  EXPECT_EQ(Code(encoder, Abc), AbcPayload);
}

TEST_F(RangeCoderTest, PayloadThatDoesNotFitFailsAndResetRecovers) {
  // One byte short of the ten needed. The call fails with OutSize 0, yet the nine bytes already
  // written stay in the buffer.
  TBytes out(9, 0xEE);
  EXPECT_FALSE(encoder.Encode(Abc.data(), out.data(), 3, 9));
  EXPECT_EQ(encoder.OutSize(), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), AbcPayload.begin()));
  ASSERT_TRUE(encoder.ResetModel());
  EXPECT_EQ(Code(encoder, Abc), AbcPayload);
}

TEST_F(RangeCoderTest, LongAndVariedSourcesRoundTripWithTheirLengthAtTheEnd) {
  // The fixed seed gives the same data on every run. One encoder codes all eight sources without a
  // reset, so the decoding loop at the end keeps their order.
  std::mt19937 random(11);
  std::vector<TBytes> sources = {TBytes(10000, 0x00), TBytes(10000, 0xFF)};
  for (int k = 0; k < 6; ++k) {
    TBytes s(1 + random() % 30000);
    // Mostly small values, as move-to-front output is, with rare large ones.
    for (auto& b : s) b = static_cast<unsigned char>(random() % 8 == 0 ? random() % 256 : random() % 4);
    sources.push_back(s);
  }
  std::vector<TBytes> payloads;
  for (const TBytes& s : sources) {
    payloads.push_back(Code(encoder, s));
    const TBytes& p = payloads.back();
    // Must stop the test: with fewer than three bytes, the index size - 3 below would wrap round.
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p[0], 0x00);
    const size_t stored = size_t(p[p.size() - 3]) << 16 | size_t(p[p.size() - 2]) << 8 | p[p.size() - 1];
    EXPECT_EQ(stored, p.size());
  }
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(Uncode(decoder, payloads[i], sources[i].size()), sources[i]);
}

TEST_F(RangeCoderTest, DamagedPayloadsFail) {
  TBytes out(3);
  // Fewer than two bytes cannot start the decoder.
  EXPECT_FALSE(decoder.Decode(AbcPayload.data(), out.data(), 1, 3));
  EXPECT_EQ(decoder.OutSize(), 0);
  // A payload cut short runs out before the destination is full.
  ASSERT_TRUE(decoder.ResetModel());
  TBytes many(2000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<unsigned char>(i * 7);
  const TBytes payload = Code(encoder, many);
  TBytes rebuilt(many.size());
  EXPECT_FALSE(decoder.Decode(payload.data(), rebuilt.data(), static_cast<int>(payload.size() / 2),
                              static_cast<int>(rebuilt.size())));
  EXPECT_EQ(decoder.OutSize(), 0);
  // An end symbol before the destination is full still succeeds here; the
  // block codec checks OutSize.
  ASSERT_TRUE(decoder.ResetModel());
  // AbcPayload was coded from the initial table, and the failed decode may have moved the model,
  // so the reset has to come first.
  TBytes wide(10);
  EXPECT_TRUE(decoder.Decode(AbcPayload.data(), wide.data(), 10, 10));
  EXPECT_EQ(decoder.OutSize(), 3);
}

// Uses no fixture, because SetUp would create the buffers. The sizes would do otherwise: 16 bytes
// of room for a payload of 10.
TEST(RangeCoderBuffers, CallsBeforeCreateBufferFail) {
  TRangeEncode encoder;
  TRangeDecode decoder;
  unsigned char out[16];
  EXPECT_FALSE(encoder.Encode(Abc.data(), out, 3, 16));
  EXPECT_FALSE(decoder.Decode(AbcPayload.data(), out, 10, 3));
}

} // namespace
