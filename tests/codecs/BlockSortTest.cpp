// The block sorting transform: given vectors, limits, round trips, and a
// plain transcription of the sort that the fast paths must match byte for byte.

#include "BlockSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

// The encoded form is two bytes of primary index, low byte first, followed by one byte for each
// byte of the block, hence the two extra bytes.
TBytes Transform(TBWTEncode& encoder, const TBytes& block) {
  TBytes out(block.size() + 2);
  EXPECT_TRUE(encoder.Encode(block.data(), out.data(), static_cast<int>(block.size())));
  return out;
}

TBytes Untransform(TBWTDecode& decoder, const TBytes& transformed) {
  TBytes out(transformed.size() - 2);
  EXPECT_TRUE(decoder.Decode(transformed.data(), out.data(), static_cast<int>(transformed.size())));
  return out;
}

// The sort exactly as the algorithm is written: full counting sorts with
// freshly cleared counters and a plain whole-rotation compare. Slow, but it
// fixes the order of rotations that are equal in full, which the primary
// index of a self-repeating block depends on.
class TReferenceSort {
 public:
  // Stores the block twice in a row, so each rotation can be read as n consecutive bytes without
  // wrapping. run[p] counts the equal bytes starting at p: "aab" becomes "aabaab" with runs 2, 1,
  // 1, 2, 1, 1. Filling from the end lets each entry build on the next. Transform needs at least
  // one byte.
  explicit TReferenceSort(const TBytes& source) : n(static_cast<int>(source.size())) {
    block = source;
    block.insert(block.end(), source.begin(), source.end());
    run.assign(2 * n, 1);
    for (int p = 2 * n - 2; p >= 0; --p) run[p] = block[p] == block[p + 1] ? run[p + 1] + 1 : 1;
  }

  TBytes Transform() {
    TBytes out(n + 2);
    // All bytes are equal, so all rotations are too; the index is 0 and the output is the block
    // itself.
    if (run[0] >= n) {
      std::fill(out.begin() + 2, out.end(), block[0]);
      out[0] = out[1] = 0;
      return out;
    }
    std::vector<int> bucket(65536, 0);
    order.assign(n, 0);
    // The first two bytes as one number, so "ba" is 98 * 256 + 97 = 25185. For the last i the
    // second byte comes from the second copy of the block.
    auto key = [&](int i) { return block[i] * 256 + block[i + 1]; };
    for (int i = 0; i < n; ++i) ++bucket[key(i)];
    for (int k = 1; k < 65536; ++k) bucket[k] += bucket[k - 1];
    // Walking backwards keeps rotations with the same key in ascending order of start. Afterwards
    // bucket[k] is the first slot of key k, which the loops below use as range limits.
    for (int i = n - 1; i >= 0; --i) order[--bucket[key(i)]] = i;
    for (int k = 0; k < 65535; ++k)
      if (bucket[k + 1] > bucket[k]) SortRange(bucket[k], bucket[k + 1], 2, 0);
    // The last key has no following bucket to mark its end, so its range runs to n.
    if (bucket[65535] < n) SortRange(bucket[65535], n, 2, 0);
    // The row holding the unrotated block. It is below n, so it fits two bytes even for 65536
    // bytes.
    const int primary = static_cast<int>(std::find(order.begin(), order.end(), 0) - order.begin());
    out[0] = static_cast<unsigned char>(primary & 0xFF);
    out[1] = static_cast<unsigned char>(primary >> 8);
    // Takes the last byte of each rotation in sorted order. For "banana" the starts sort as 5, 3,
    // 1, 0, 4, 2, giving "nnbaaa" and primary index 3.
    for (int k = 0; k < n; ++k) out[2 + k] = block[order[k] + n - 1];
    return out;
  }

 private:
  // Stable sort of order[first, last), where keys[i] belongs to order[first + i]. The keys stay as
  // they were, so the callers sort them afterwards to line them up with the moved rotations and
  // find the groups.
  void CountingSort(int first, int last, const std::vector<int>& keys, int keyCount) {
    std::vector<int> counts(keyCount, 0);
    std::vector<int> slots(last - first);
    for (int k : keys) ++counts[k];
    for (int k = 1; k < keyCount; ++k) counts[k] += counts[k - 1];
    for (int i = last - first - 1; i >= 0; --i) slots[--counts[keys[i]]] = order[first + i];
    std::copy(slots.begin(), slots.end(), order.begin() + first);
  }

  // Sorts a range of rotations that already agree in their first matched bytes. Groups are split
  // by runs or by two more bytes for at most four levels, and Shell sort finishes the rest. When
  // matched reaches n the rotations are equal in full and keep their present order.
  void SortRange(int first, int last, int matched, int level) {
    if (matched == n || last - first < 2) return;
    if (level < 4 && matched < n - 2) {
      // Taken when the group exceeds a quarter of the block and the last four matched bytes are
      // equal. Testing the first rotation is enough, since the whole group shares those bytes.
      const bool runStep = matched >= 4 && last - first > n / 4 && run[order[first] + matched - 4] >= 4;
      if (runStep) {
        const int v = block[order[first] + matched - 1];
        // Keeps the run from being followed past the end of the rotation.
        const int limit = std::min(n - matched, 16384);
        std::vector<int> keys;
        for (int slot = first; slot < last; ++slot) {
          const int s = order[slot];
          // The run is counted from the last matched byte, which is already known, hence the minus
          // 1.
          const int r = std::min(run[s + matched - 1] - 1, limit);
          // After r more copies of v, a smaller byte makes longer runs sort later and a larger one
          // makes them sort earlier. With r = 2 the key is 2 before a smaller byte and 32766
          // before a larger one; runs that reach the limit share 16384, between the two.
          keys.push_back(r == limit ? 16384 : block[s + matched + r] < v ? r : 32768 - r);
        }
        CountingSort(first, last, keys, 32769);
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size();) {
          size_t j = i;
          while (j < keys.size() && keys[j] == keys[i]) ++j;
          const int k = keys[i];
          // Turns the key back into the length of the shared run, so 32766 gives 2 again. The byte
          // after the run may still differ within the group and is left to the next level.
          const int further = k < 16384 ? k : k == 16384 ? limit : 32768 - k;
          SortRange(first + static_cast<int>(i), first + static_cast<int>(j), matched + further, level + 1);
          i = j;
        }
        return;
      }
      if (last - first > 100) {
        std::vector<int> keys;
        for (int slot = first; slot < last; ++slot)
          keys.push_back(block[order[slot] + matched] * 256 + block[order[slot] + matched + 1]);
        CountingSort(first, last, keys, 65536);
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size();) {
          size_t j = i;
          while (j < keys.size() && keys[j] == keys[i]) ++j;
          SortRange(first + static_cast<int>(i), first + static_cast<int>(j), matched + 2, level + 1);
          i = j;
        }
        return;
      }
    }
    // Gaps follow 1, 4, 13, 40: a range of 100 starts at 13, then uses 4 and 1. This sort is not
    // stable, so the gaps also decide the order of fully equal rotations, and changing them can
    // change the expected primary index.
    int h = 1;
    while (h < (last - first) / 9) h = 3 * h + 1;
    for (; h > 0; h /= 3)
      for (int k = 0; k < h; ++k)
        for (int j = first + h + k; j < last; j += h)
          for (int i = j; i >= first + h && Compare(order[i - h], order[i], matched) > 0; i -= h)
            std::swap(order[i], order[i - h]);
  }

  int Compare(int a, int b, int matched) const {
    // memcmp compares bytes as unsigned, in line with the numeric keys above; the shared prefix is
    // skipped.
    return std::memcmp(block.data() + a + matched, block.data() + b + matched, n - matched);
  }

  int n;
  TBytes block;
  std::vector<int> run;
  std::vector<int> order;
};

// The coders refuse work until CreateBuffer has succeeded, so the fixture prepares both; a failed
// assertion here keeps the test body from running.
class BlockSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(encoder.CreateBuffer());
    ASSERT_TRUE(decoder.CreateBuffer());
  }
  TBWTEncode encoder;
  TBWTDecode decoder;
};

TEST_F(BlockSortTest, GivenVectors) {
  struct TCase {
    std::string block;
    TBytes transformed;
  };
  const TCase cases[] = {
      {"banana", {0x03, 0x00, 0x6E, 0x6E, 0x62, 0x61, 0x61, 0x61}},
      {"abc", {0x00, 0x00, 0x63, 0x61, 0x62}},
      {"aaaa", {0x00, 0x00, 0x61, 0x61, 0x61, 0x61}},
      {"abab", {0x00, 0x00, 0x62, 0x62, 0x61, 0x61}},
      {"x", {0x00, 0x00, 0x78}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(Transform(encoder, Bytes(c.block)), c.transformed);
    EXPECT_EQ(Untransform(decoder, c.transformed), Bytes(c.block));
  }
}

TEST_F(BlockSortTest, SelfRepeatingBlockDecodesFromEitherEqualRow) {
  // The sorted rows of "abab" start at 0, 2, 1, 3, and the first two are the same text, so index 1
  // must decode as well as the encoder's 0.
  EXPECT_EQ(Untransform(decoder, {0x01, 0x00, 0x62, 0x62, 0x61, 0x61}), Bytes("abab"));
}

TEST_F(BlockSortTest, LengthLimits) {
  // One byte over the limit, so the calls that must be refused still have real memory behind their
  // lengths.
  TBytes block(65537, 0x41);
  block[100] = 0x42;
  TBytes out(65539, 0xEE);
  EXPECT_TRUE(encoder.Encode(block.data(), out.data(), 65536));
  EXPECT_FALSE(encoder.Encode(block.data(), out.data(), 65537));
  EXPECT_FALSE(encoder.Encode(block.data(), out.data(), 0));

  TBytes rebuilt(65537);
  // Uses the output of the accepted call, so the two refused calls in between must not have
  // touched it. The length is 65536 plus the two index bytes.
  EXPECT_TRUE(decoder.Decode(out.data(), rebuilt.data(), 65538));
  EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.begin() + 65536, block.begin()));
  EXPECT_FALSE(decoder.Decode(out.data(), rebuilt.data(), 65539));
  // Two bytes are an index with no block behind it.
  EXPECT_FALSE(decoder.Decode(out.data(), rebuilt.data(), 2));
}

TEST_F(BlockSortTest, DecoderRefusesPrimaryIndexPastTheBlock) {
  TBytes rebuilt(4, 0xEE);
  // Four bytes allow indexes 0 to 3, so 4 is the first one out of range. The fill value then shows
  // that nothing was written.
  EXPECT_FALSE(decoder.Decode(TBytes{0x04, 0x00, 0x62, 0x62, 0x61, 0x61}.data(), rebuilt.data(), 6));
  EXPECT_FALSE(decoder.Decode(TBytes{0xFF, 0xFF, 0x62, 0x62, 0x61, 0x61}.data(), rebuilt.data(), 6));
  EXPECT_EQ(rebuilt, TBytes(4, 0xEE));
}

// Uses no fixture, because the fixture would create the buffers.
TEST(BlockSortBuffers, CallsBeforeCreateBufferFail) {
  TBWTEncode encoder;
  TBWTDecode decoder;
  unsigned char out[8] = {};
  EXPECT_FALSE(encoder.Encode(reinterpret_cast<const unsigned char*>("abc"), out, 3));
  EXPECT_FALSE(decoder.Decode(TBytes{0, 0, 0x63, 0x61, 0x62}.data(), out, 5));
}

// Blocks that exercise each step of the sort: the two-byte steps, the run
// step, Shell sort on deep prefixes, and blocks that repeat themselves.
std::vector<TBytes> VariedBlocks() {
  // The fixed seed gives the same blocks on each run. All random blocks draw from this one
  // generator, so adding or moving a call changes those that follow.
  std::mt19937 random(7);
  std::vector<TBytes> blocks;
  auto randomBlock = [&](int n, int alphabet) {
    TBytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>('a' + random() % alphabet);
    return b;
  };
  auto repeat = [](const TBytes& pattern, int n) {
    TBytes b(n);
    for (int i = 0; i < n; ++i) b[i] = pattern[i % pattern.size()];
    return b;
  };
  // 159 letters from 'a' upwards, so the largest byte is 255 and nothing wraps.
  blocks.push_back(randomBlock(5000, 256 - 'a'));
  blocks.push_back(randomBlock(5000, 2));
  blocks.push_back(randomBlock(3000, 4));
  blocks.push_back(repeat(Bytes("abc"), 3000));
  blocks.push_back(repeat(Bytes("abcab"), 3000));
  blocks.push_back(repeat(Bytes("abaabaab"), 2000));
  blocks.push_back(repeat(Bytes("xyz"), 3001));  // one short of repeating
  // Repeating blocks whose groups reach Shell sort holding several copies of
  // each rotation: the order of the copies sets the primary index.
  blocks.push_back(repeat(randomBlock(25, 2), 200));
  blocks.push_back(repeat(randomBlock(40, 3), 80));
  blocks.push_back(repeat(randomBlock(300, 2), 3000));
  // 5007 is 200 patterns of 25 and 7 bytes more, so the joint between end and start breaks the
  // period.
  blocks.push_back(repeat(randomBlock(25, 2), 5007));  // repeats, but not across the wrap
  TBytes periodBroken = repeat(randomBlock(7, 3), 4000);
  periodBroken[2500] ^= 1;
  blocks.push_back(periodBroken);
  TBytes runs(4000, 0);
  // Marks at 0, 997, 1994, 2991 and 3988 get the values 1, 2, 3, 1, 2, with long runs of zeros
  // between them.
  for (int i = 0; i < 4000; i += 997) runs[i] = static_cast<unsigned char>(1 + i % 3);
  blocks.push_back(runs);
  TBytes runsOfRuns;
  for (int i = 0; runsOfRuns.size() < 6000; ++i)
    runsOfRuns.insert(runsOfRuns.end(), static_cast<size_t>(5 + i % 40), static_cast<unsigned char>('a' + i % 2));
  blocks.push_back(runsOfRuns);
  TBytes repeatedRuns = repeat(TBytes(300, 'q'), 3000);
  // Each period is one 'r' and 299 'q', ten times over, so each rotation has ten equal copies.
  for (int i = 0; i < 3000; i += 300) repeatedRuns[i] = 'r';
  blocks.push_back(repeatedRuns);  // repeats, with the run step on the shared prefixes
  TBytes text;
  const std::string sentence = "the quick brown fox jumps over the lazy dog; ";
  while (text.size() < 7000) text.insert(text.end(), sentence.begin(), sentence.end());
  text[3500] = '!';
  blocks.push_back(text);
  for (int n = 2; n < 40; ++n) blocks.push_back(randomBlock(n, 2));
  return blocks;
}

TEST_F(BlockSortTest, MatchesTheAlgorithmAsWrittenAndRoundTrips) {
  for (const TBytes& block : VariedBlocks()) {
    SCOPED_TRACE(block.size());
    // The encoder is reused for all blocks, so this also shows that nothing left from one block
    // disturbs the next.
    const TBytes transformed = Transform(encoder, block);
    EXPECT_EQ(transformed, TReferenceSort(block).Transform());
    EXPECT_EQ(Untransform(decoder, transformed), block);
  }
}

// Every block of up to 12 bytes over two letters and up to 8 over three:
// powers of shorter blocks and blocks that are none, of every small length.
TEST_F(BlockSortTest, EverySmallBlockMatchesTheAlgorithmAsWritten) {
  for (int letters : {2, 3})
    for (int n = 1; n <= (letters == 2 ? 12 : 8); ++n) {
      int count = 1;
      for (int i = 0; i < n; ++i) count *= letters;
      for (int code = 0; code < count; ++code) {
        TBytes block(n);
        // Reads code as a number in base letters, lowest digit first: code 5 with two letters and
        // n = 3 gives "bab". Counting to letters to the power n thus covers each block once.
        for (int i = 0, c = code; i < n; ++i, c /= letters) block[i] = static_cast<unsigned char>('a' + c % letters);
        // Stops at the first mismatch and prints the block, rather than reporting thousands of
        // failures.
        ASSERT_EQ(Transform(encoder, block), TReferenceSort(block).Transform())
            << std::string(block.begin(), block.end());
      }
    }
}

// Blocks of odd and even lengths, of random bytes and of a pattern with one byte changed.
TEST_F(BlockSortTest, BlocksOfOddAndEvenLengthsMatchTheAlgorithmAsWritten) {
  std::mt19937 random(11);
  for (int n : {4094, 4095, 4096, 4097}) {
    TBytes block(n);
    for (auto& c : block) c = static_cast<unsigned char>('a' + random() % 3);
    TBytes repeated(n);
    for (int i = 0; i < n; ++i) repeated[i] = block[i % 97];
    // 'z' is outside the three letters used, so the byte really changes and the period is broken.
    repeated[n / 3] = 'z';
    for (const TBytes* b : {&block, &repeated}) {
      SCOPED_TRACE(n);
      const TBytes transformed = Transform(encoder, *b);
      EXPECT_EQ(transformed, TReferenceSort(*b).Transform());
      EXPECT_EQ(Untransform(decoder, transformed), *b);
    }
  }
}

// The cases a naive sort is quadratic on; the sort must get through them
// (their times are measured by the benchmark, not asserted here).
TEST_F(BlockSortTest, LongRunsAndRepeatedPatternsRoundTrip) {
  TBytes zeros(65536, 0);
  zeros[10] = 1;
  zeros[30000] = 2;
  zeros[65535] = 3;
  // 32768 leaves a remainder of 2 when divided by 3, so the pattern does not join up across the
  // wrap.
  TBytes pattern(32768);
  for (int i = 0; i < 32768; ++i) pattern[i] = "abc"[i % 3];
  TBytes nearPattern = pattern;
  nearPattern[20000] = 'z';
  for (const TBytes* block : {&zeros, &pattern, &nearPattern}) {
    // Only the round trip is checked here, not the order against TReferenceSort.
    EXPECT_EQ(Untransform(decoder, Transform(encoder, *block)), *block);
  }
}

}  // namespace
