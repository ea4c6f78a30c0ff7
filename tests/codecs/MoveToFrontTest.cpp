// The move-to-front stage: given vectors, the list carried across calls, and
// the list kept exactly as written, which the fast searches and moves must match.

#include "MoveToFront.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

// In the first vector 0x62 is coded as itself because the list starts as 0 to 255 in order. Moving
// it to the front pushes 0x61 from place 0x61 to 0x62, so the next byte is coded 0x62 too.
TEST(MoveToFront, GivenVectors) {
  struct TCase {
    TBytes plain;
    TBytes coded;
  };
  const TCase cases[] = {
      {{0x62, 0x61, 0x6E, 0x61, 0x6E, 0x61}, {0x62, 0x62, 0x6E, 0x01, 0x01, 0x01}},
      {{0x00, 0x00, 0x63, 0x61, 0x62}, {0x00, 0x00, 0x63, 0x62, 0x63}},
  };
  // Each case needs fresh objects, because a list left over from the previous case would change
  // the codes.
  for (const TCase& c : cases) {
    TMTFEncode encoder;
    TMTFDecode decoder;
    TBytes buffer = c.plain;
    ASSERT_TRUE(encoder.Encode(buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_EQ(buffer, c.coded);
    ASSERT_TRUE(decoder.Decode(buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_EQ(buffer, c.plain);
  }
}

TEST(MoveToFront, ListCarriesOverBetweenCallsAndEmptyCallsChangeNothing) {
  TMTFEncode encoder;
  TMTFDecode decoder;
  unsigned char byte = 0x61;
  ASSERT_TRUE(encoder.Encode(&byte, 1));
  EXPECT_EQ(byte, 0x61);
  ASSERT_TRUE(decoder.Decode(&byte, 1));
  EXPECT_EQ(byte, 0x61);

  unsigned char untouched = 0x55;
  EXPECT_TRUE(encoder.Encode(&untouched, 0));
  EXPECT_TRUE(decoder.Decode(&untouched, 0));
  EXPECT_EQ(untouched, 0x55);

  // 0x61 was moved to the front by the first call, so it now codes as 0. Any other value would
  // mean that the empty calls had reset or moved the list.
  byte = 0x61;
  ASSERT_TRUE(encoder.Encode(&byte, 1));
  EXPECT_EQ(byte, 0x00);
  ASSERT_TRUE(decoder.Decode(&byte, 1));
  EXPECT_EQ(byte, 0x61);
}

TEST(MoveToFront, EncoderAndDecoderStayInStepOverManyCalls) {
  std::mt19937 random(3);
  TMTFEncode encoder;
  TMTFDecode decoder;
  for (int call = 0; call < 20; ++call) {
    TBytes plain(1 + random() % 500);
    // Even calls draw from 8 values and keep the ranks small; odd calls draw from all 256 and
    // reach deep into the list.
    for (auto& b : plain) b = static_cast<unsigned char>(random() % (call % 2 ? 256 : 8));
    TBytes buffer = plain;
    ASSERT_TRUE(encoder.Encode(buffer.data(), static_cast<int>(buffer.size())));
    ASSERT_TRUE(decoder.Decode(buffer.data(), static_cast<int>(buffer.size())));
    ASSERT_EQ(buffer, plain);
  }
}

// The stage as written: a rank table and an order table, the list moved one
// entry at a time.
class TReferenceMTF {
 public:
  // The two tables are inverses, order[rank[v]] == v, and Encode has to keep them so.
  TReferenceMTF() {
    for (int v = 0; v < 256; ++v) rank[v] = order[v] = static_cast<unsigned char>(v);
  }
  void Encode(TBytes& buffer) {
    for (auto& b : buffer) {
      const unsigned char x = b;
      const int r = rank[x];
      b = static_cast<unsigned char>(r);
      // Going down from r - 1 moves each entry before its place is overwritten. At rank 0 nothing
      // moves.
      for (int k = r - 1; k >= 0; --k) {
        const unsigned char s = order[k];
        rank[s] = static_cast<unsigned char>(k + 1);
        order[k + 1] = s;
      }
      rank[x] = 0;
      order[0] = x;
    }
  }

 private:
  unsigned char rank[256];
  unsigned char order[256];
};

// Every rank from 0 to 255 and long stretches of each, over many calls.
TEST(MoveToFront, MatchesTheListAsWritten) {
  std::mt19937 random(5);
  TMTFEncode encoder;
  TMTFDecode decoder;
  TReferenceMTF reference;
  for (int call = 0; call < 60; ++call) {
    TBytes plain(1 + random() % 5000);
    const int alphabet = call % 3 == 0 ? 256 : call % 3 == 1 ? 20 : 3;
    for (auto& b : plain) b = static_cast<unsigned char>(random() % alphabet * (256 / alphabet));
    // Counting down through all 256 values brings back the byte unused for longest, so from the
    // second round on each one has rank 255.
    if (call % 10 == 0)
      for (int i = 0; i < static_cast<int>(plain.size()); ++i) plain[i] = static_cast<unsigned char>(255 - i % 256);
    TBytes expected = plain;
    reference.Encode(expected);
    TBytes buffer = plain;
    ASSERT_TRUE(encoder.Encode(buffer.data(), static_cast<int>(buffer.size())));
    ASSERT_EQ(buffer, expected) << "call " << call;
    ASSERT_TRUE(decoder.Decode(buffer.data(), static_cast<int>(buffer.size())));
    ASSERT_EQ(buffer, plain) << "call " << call;
  }
}

}  // namespace
