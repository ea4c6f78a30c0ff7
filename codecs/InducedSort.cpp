#include "InducedSort.h"

#include <algorithm>
#include <new>

// The types are not stored but read off the symbols where a pass needs
// them, which keeps the passes' random reads within the text (a quarter of
// the size of the suffix array for bytes): position p is L when s[p] >
// s[p + 1], S when s[p] < s[p + 1], and has the type of p + 1 when the two
// are equal. In a bucket the L suffixes come first, then the S ones.

namespace {

constexpr int32_t Empty = -1;
constexpr int ByteAlphabet = 256;

// The work of one level of n symbols: its bucket starts (alphabet + 1), the
// ends of the buckets' L parts and the next free slots (alphabet each), its
// LMS positions (m ≤ n / 2, in n / 2 + 1 slots) and the next level's text
// (m), then the next level's own work. So the byte level takes at most
// 3 × 256 + 1 + n + 1 and each level after it 4 × its length + 2, where
// the lengths at least halve from level to level: 4 × n/2 + 2, 4 × n/4 + 2, …
constexpr int WorkLength = 3 * ByteAlphabet + 2 + 5 * TInducedSort::MaxLength + 2 * 17;

template <typename T>
std::unique_ptr<T[]> Allocate(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// The passes go slot by slot through the shorter texts of the levels below
// the bytes, which have about as many buckets as suffixes. The bytes' 256
// buckets are long: there the passes go bucket by bucket, which tells each
// slot's bucket symbol without reading it.

// Left to right, each L suffix goes to the front of its bucket once the
// suffix one further on is passed, which is smaller, so in place already.
// The end of the text comes before everything: the last suffix goes first.
// During this pass every suffix in place is L or LMS, so the suffix p − 1
// before one in place at p is L when s[p − 1] ≥ s[p]. A bucket holds its L
// suffixes, which come in as the pass goes, then empty slots, then from
// lmsStart on its LMS suffixes, before each of which is an L one; the pass
// by buckets skips the empty slots. Leaves lEnd at the end of each bucket's
// L part.
template <typename TSymbol>
void InduceL(const TSymbol* s, int n, int alphabet, const int32_t* start, const int32_t* lmsStart, int32_t* lEnd,
             int32_t* sa) {
  std::copy(start, start + alphabet, lEnd);
  sa[lEnd[s[n - 1]]++] = n - 1;
  if constexpr (sizeof(TSymbol) > 1) {
    for (int i = 0; i < n; ++i) {
      const int p = sa[i] - 1;
      if (p >= 0 && s[p] >= s[p + 1]) sa[lEnd[s[p]]++] = p;
    }
  } else {
    for (int c = 0; c < alphabet; ++c) {
      for (int i = start[c]; i < lEnd[c]; ++i) {
        const int p = sa[i] - 1;
        if (p >= 0 && s[p] >= c) sa[lEnd[s[p]]++] = p;
      }
      for (int i = lmsStart[c]; i < start[c + 1]; ++i) {
        const int p = sa[i] - 1;
        sa[lEnd[s[p]]++] = p;
      }
    }
  }
}

// Right to left, each S suffix goes to the back of its bucket, in front of
// the larger suffix one further on. p − 1 before a suffix p is S when
// s[p − 1] < s[p], L when s[p − 1] > s[p], and of p's type when the two are
// equal. In that last case it is put at the back of the bucket either way:
// an L suffix p − 1 before an L suffix p of the same bucket is one of the
// bucket's largest L suffixes, which the pass meets from the top of the L
// part down in the order they are in, so it is written once more into the
// slot it already holds.
template <typename TSymbol>
void InduceS(const TSymbol* s, int n, int alphabet, const int32_t* start, int32_t* next, int32_t* sa) {
  std::copy(start + 1, start + alphabet + 1, next);
  if constexpr (sizeof(TSymbol) > 1) {
    for (int i = n - 1; i >= 0; --i) {
      const int p = sa[i] - 1;
      if (p >= 0 && s[p] <= s[p + 1]) sa[--next[s[p]]] = p;
    }
  } else {
    for (int c = alphabet - 1; c >= 0; --c)
      for (int i = start[c + 1] - 1; i >= start[c]; --i) {
        const int p = sa[i] - 1;
        if (p >= 0 && s[p] <= c) sa[--next[s[p]]] = p;
      }
  }
}

// Pieces of the same length and symbols are equal, their types following
// from the symbols back from their ends, which are both LMS.
template <typename TSymbol>
bool SamePiece(const TSymbol* a, const TSymbol* b, int length) {
  for (int i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Sorts the n suffixes of s, whose symbols are below alphabet, into sa.
template <typename TSymbol>
void SortLevel(const TSymbol* s, int n, int alphabet, int32_t* sa, int32_t* work) {
  int32_t* start = work;
  int32_t* lEnd = start + alphabet + 1;
  int32_t* next = lEnd + alphabet;
  int32_t* lmsPositions = next + alphabet;

  // The symbols counted and the LMS positions found, right to left: the
  // last position is L, since the end of the text after it is smaller. The
  // list is filled from its back, so it ends in text order.
  std::fill(start, start + alphabet + 1, 0);
  const int lmsLast = n / 2;
  int m = 0;
  int afterSymbol = s[n - 1];
  bool afterIsS = false;
  ++start[afterSymbol + 1];
  for (int i = n - 2; i >= 0; --i) {
    const int symbol = s[i];
    const bool isS = symbol == afterSymbol ? afterIsS : symbol < afterSymbol;
    ++start[symbol + 1];
    lmsPositions[lmsLast - m] = i + 1;
    m += afterIsS & !isS;
    afterSymbol = symbol;
    afterIsS = isS;
  }
  lmsPositions += lmsLast + 1 - m;
  for (int c = 0; c < alphabet; ++c) start[c + 1] += start[c];

  // The LMS positions at the backs of their buckets, then both passes: the
  // pieces from each LMS position to the next come out in order.
  std::fill(sa, sa + n, Empty);
  std::copy(start + 1, start + alphabet + 1, next);
  for (int j = 0; j < m; ++j) {
    const int p = lmsPositions[j];
    sa[--next[s[p]]] = p;
  }
  InduceL(s, n, alphabet, start, next, lEnd, sa);
  InduceS(s, n, alphabet, start, next, sa);

  // The LMS positions in the order of their pieces, to the front: they are
  // S, so in the buckets' S parts, and the position before them is larger.
  int sorted = 0;
  for (int c = 0; c < alphabet; ++c)
    for (int i = lEnd[c]; i < start[c + 1]; ++i) {
      const int p = sa[i];
      sa[sorted] = p;
      sorted += s[p - (p > 0)] > s[p];
    }

  // Each piece's length, then its rank, at m + position / 2, a slot of its
  // own since LMS positions are at least two apart; then the ranks in text
  // order are the next level's text. The piece that reaches the end of the
  // text is like no other: it is given the length n, which no piece has.
  for (int j = 0; j + 1 < m; ++j) sa[m + lmsPositions[j] / 2] = lmsPositions[j + 1] - lmsPositions[j];
  if (m > 0) sa[m + lmsPositions[m - 1] / 2] = n;
  int ranks = 0;
  int before = 0, beforeLength = 0;
  for (int k = 0; k < m; ++k) {
    const int p = sa[k];
    const int length = sa[m + p / 2];
    const bool same = length == beforeLength && SamePiece(s + p, s + before, length + 1);
    ranks += !same;
    before = p;
    beforeLength = length;
    sa[m + p / 2] = ranks - 1;
  }
  int32_t* reduced = lmsPositions + m;
  for (int j = 0; j < m; ++j) reduced[j] = sa[m + lmsPositions[j] / 2];

  // The LMS suffixes sort as the suffixes of that text: by the same method
  // while two pieces are equal, directly once all differ.
  if (ranks < m) {
    SortLevel(reduced, m, ranks, sa, reduced + m);
  } else {
    for (int j = 0; j < m; ++j) sa[reduced[j]] = j;
  }

  // The sorted LMS suffixes at the backs of their buckets, the largest
  // first, then both passes once more for every suffix. The k-th smallest
  // goes to slot k or later, so no rank is overwritten before it is read.
  std::fill(sa + m, sa + n, Empty);
  std::copy(start + 1, start + alphabet + 1, next);
  for (int k = m - 1; k >= 0; --k) {
    const int p = lmsPositions[sa[k]];
    sa[k] = Empty;
    sa[--next[s[p]]] = p;
  }
  InduceL(s, n, alphabet, start, next, lEnd, sa);
  InduceS(s, n, alphabet, start, next, sa);
}

}  // namespace

bool TInducedSort::CreateBuffer() {
  if (!FWork) FWork = Allocate<int32_t>(WorkLength);
  return FWork != nullptr;
}

void TInducedSort::ReleaseBuffer() { FWork.reset(); }

bool TInducedSort::Sort(const unsigned char* text, int length, int32_t* order) {
  if (length < 1 || length > MaxLength || !FWork) return false;
  SortLevel(text, length, ByteAlphabet, order, FWork.get());
  return true;
}
