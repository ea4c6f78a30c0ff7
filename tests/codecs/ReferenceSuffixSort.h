#pragma once
// A suffix sort by another method than the codec's, to check it against:
// prefix doubling. The suffixes are ranked by their first byte, then by
// their first 2, 4, 8, … bytes, each round a counting sort of the pairs of
// ranks the round before left, until every suffix has a rank of its own.

#include <algorithm>
#include <cstdint>
#include <vector>

inline std::vector<int32_t> ReferenceSuffixArray(const unsigned char* Text, int N) {
  std::vector<int32_t> Order(N), Rank(N), NextRank(N), BySecond(N), Count(std::max(N, 256) + 1);
  for (int I = 0; I < N; ++I) {
    Order[I] = I;
    Rank[I] = Text[I];
  }
  std::sort(Order.begin(), Order.end(), [&](int A, int B) { return Rank[A] < Rank[B]; });
  int Ranks = 256;
  for (int Half = 1;; Half *= 2) {
    // By the rank Half further on: first the suffixes that end before it
    // (shorter ones cannot tie with them), then the others in the order of
    // the suffix Half further on.
    int Next = 0;
    for (int I = N - Half; I < N; ++I)
      if (I >= 0) BySecond[Next++] = I;
    for (int I : Order)
      if (I >= Half) BySecond[Next++] = I - Half;
    // Then stably by their own rank.
    std::fill(Count.begin(), Count.begin() + Ranks + 1, 0);
    for (int I : BySecond) ++Count[Rank[I] + 1];
    for (int K = 0; K < Ranks; ++K) Count[K + 1] += Count[K];
    for (int I : BySecond) Order[Count[Rank[I]]++] = I;

    auto Second = [&](int I) { return I + Half < N ? Rank[I + Half] : -1; };
    int Last = 0;
    NextRank[Order[0]] = 0;
    for (int K = 1; K < N; ++K) {
      Last += Rank[Order[K]] != Rank[Order[K - 1]] || Second(Order[K]) != Second(Order[K - 1]);
      NextRank[Order[K]] = Last;
    }
    Rank.swap(NextRank);
    Ranks = Last + 1;
    if (Ranks == N) return Order;
  }
}
