// The induced suffix sort on the inputs that break such sorts: the
// shortest texts, runs of one byte, alternations, texts whose LMS pieces
// all tie so that every level recurses, and the bytes 0x00 and 0xFF at the
// ends of the alphabet; every short text over three bytes; and the longest.

#include "InducedSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ReferenceSuffixSort.h"

namespace {

using TBytes = std::vector<unsigned char>;

// Suffixes compared as written: a suffix before the longer ones it begins.
std::vector<int32_t> NaiveSuffixArray(const TBytes& text) {
  std::vector<int32_t> order(text.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return std::lexicographical_compare(text.begin() + a, text.end(), text.begin() + b, text.end());
  });
  return order;
}

TBytes Repeat(const TBytes& pattern, size_t length) {
  TBytes text(length);
  for (size_t i = 0; i < length; ++i) text[i] = pattern[i % pattern.size()];
  return text;
}

// The Fibonacci word and the Thue-Morse sequence over two bytes: each level
// of pieces is the same kind of text again, so the sort recurses deepest.
TBytes Fibonacci(size_t length, unsigned char a, unsigned char b) {
  TBytes previous{a}, text{a, b};
  while (text.size() < length) {
    TBytes next = text;
    next.insert(next.end(), previous.begin(), previous.end());
    previous.swap(text);
    text.swap(next);
  }
  text.resize(length);
  return text;
}

TBytes ThueMorse(size_t length, unsigned char a, unsigned char b) {
  TBytes text(length);
  for (size_t i = 0; i < length; ++i) text[i] = std::popcount(i) % 2 ? b : a;
  return text;
}

class InducedSortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sorter.CreateBuffer()); }
  std::vector<int32_t> Sorted(const TBytes& text) {
    std::vector<int32_t> order(text.size(), -7);
    EXPECT_TRUE(sorter.Sort(text.data(), static_cast<int>(text.size()), order.data()));
    return order;
  }
  TInducedSort sorter;
};

TEST_F(InducedSortTest, HardSmallTexts) {
  std::mt19937 random(3);
  auto randomText = [&](size_t length, const TBytes& letters) {
    TBytes text(length);
    for (auto& c : text) c = letters[random() % letters.size()];
    return text;
  };
  TBytes changed = Repeat({0x41, 0x00, 0xFF, 0x41, 0x42, 0x00, 0x43}, 700);
  changed[350] ^= 0x55;
  const std::vector<std::pair<std::string, TBytes>> cases = {
      {"one byte 00", {0x00}},
      {"one byte FF", {0xFF}},
      {"two equal bytes 00", {0x00, 0x00}},
      {"two equal bytes FF", {0xFF, 0xFF}},
      {"00 FF", {0x00, 0xFF}},
      {"FF 00", {0xFF, 0x00}},
      {"all 00", TBytes(1000, 0x00)},
      {"all FF", TBytes(1001, 0xFF)},
      {"alternating ab, even", Repeat({'a', 'b'}, 1000)},
      {"alternating ab, odd", Repeat({'a', 'b'}, 1001)},
      {"alternating FF 00", Repeat({0xFF, 0x00}, 999)},
      {"alternating 00 FF", Repeat({0x00, 0xFF}, 998)},
      // Every LMS piece "aba" but the last, which reaches the end.
      {"ba repeated", Repeat({'b', 'a'}, 1000)},
      {"cab repeated", Repeat({'c', 'a', 'b'}, 999)},
      {"FF 00 00 repeated", Repeat({0xFF, 0x00, 0x00}, 1000)},
      {"runs of FF between 00", Repeat({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}, 997)},
      {"Fibonacci word", Fibonacci(2000, 'a', 'b')},
      {"Fibonacci word of 00 and FF", Fibonacci(1597, 0xFF, 0x00)},
      {"Thue-Morse", ThueMorse(2048, 0x00, 0xFF)},
      {"Thue-Morse, one short", ThueMorse(2047, 'b', 'a')},
      {"period 7, one byte changed", changed},
      {"random 00 and FF", randomText(3000, {0x00, 0xFF})},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Sorted(text), NaiveSuffixArray(text));
  }
}

// Random bytes beginning with 00 and ending with FF, at lengths on both
// sides of the 256 buckets of the first level.
TEST_F(InducedSortTest, RandomTextsOfEveryByte) {
  std::mt19937 random(5);
  for (int length : {3, 17, 255, 256, 257, 4095, 4096, 10000}) {
    TBytes text(length);
    for (auto& c : text) c = static_cast<unsigned char>(random());
    text[0] = 0x00;
    text[length - 1] = 0xFF;
    SCOPED_TRACE(length);
    EXPECT_EQ(Sorted(text), NaiveSuffixArray(text));
  }
}

// Every text of up to 9 bytes over 00, 01 and FF.
TEST_F(InducedSortTest, EveryShortTextOverThreeBytes) {
  const unsigned char letters[] = {0x00, 0x01, 0xFF};
  for (int length = 1; length <= 9; ++length) {
    int count = 1;
    for (int i = 0; i < length; ++i) count *= 3;
    for (int code = 0; code < count; ++code) {
      TBytes text(length);
      for (int i = 0, c = code; i < length; ++i, c /= 3) text[i] = letters[c % 3];
      ASSERT_EQ(Sorted(text), NaiveSuffixArray(text)) << "length " << length << ", text " << code;
    }
  }
}

TEST_F(InducedSortTest, LongestTexts) {
  std::mt19937 random(9);
  TBytes randomBytes(TInducedSort::MaxLength);
  for (auto& c : randomBytes) c = static_cast<unsigned char>(random());
  TBytes changed = Repeat({0x07, 0xFF, 0x00, 0x07, 0x80}, TInducedSort::MaxLength);
  changed[TInducedSort::MaxLength / 2] = 0x00;
  for (const TBytes& text : {randomBytes, changed, TBytes(TInducedSort::MaxLength, 0xFF),
                             Repeat({0xFF, 0x00}, TInducedSort::MaxLength),
                             ThueMorse(TInducedSort::MaxLength, 0x00, 0xFF)}) {
    EXPECT_EQ(Sorted(text), ReferenceSuffixArray(text.data(), static_cast<int>(text.size())));
  }
}

TEST_F(InducedSortTest, RefusesLengthsOutsideItsRangeAndWritesNothing) {
  TBytes text(TInducedSort::MaxLength + 1, 'a');
  std::vector<int32_t> order(text.size(), -7);
  EXPECT_FALSE(sorter.Sort(text.data(), 0, order.data()));
  EXPECT_FALSE(sorter.Sort(text.data(), TInducedSort::MaxLength + 1, order.data()));
  EXPECT_EQ(order, std::vector<int32_t>(text.size(), -7));

  TInducedSort unready;
  EXPECT_FALSE(unready.Sort(text.data(), 1, order.data()));
  EXPECT_EQ(order[0], -7);
}

}  // namespace
