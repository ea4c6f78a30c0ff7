// The move-to-front stage: given vectors and the list carried across calls.

#include "MoveToFront.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

TEST(MoveToFront, GivenVectors) {
  struct TCase {
    TBytes plain;
    TBytes coded;
  };
  const TCase cases[] = {
      {{0x62, 0x61, 0x6E, 0x61, 0x6E, 0x61}, {0x62, 0x62, 0x6E, 0x01, 0x01, 0x01}},
      {{0x00, 0x00, 0x63, 0x61, 0x62}, {0x00, 0x00, 0x63, 0x62, 0x63}},
  };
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
    for (auto& b : plain) b = static_cast<unsigned char>(random() % (call % 2 ? 256 : 8));
    TBytes buffer = plain;
    ASSERT_TRUE(encoder.Encode(buffer.data(), static_cast<int>(buffer.size())));
    ASSERT_TRUE(decoder.Decode(buffer.data(), static_cast<int>(buffer.size())));
    ASSERT_EQ(buffer, plain);
  }
}

} // namespace
