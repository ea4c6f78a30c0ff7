#pragma once
// Comparing runs of bytes eight at a time, shared by the codecs.

#include <bit>
#include <cstdint>
#include <cstring>

// Number of equal leading bytes of A and B, at most Max.
inline int CommonLength(const unsigned char* A, const unsigned char* B, int Max) {
  int N = 0;
  while (N + 8 <= Max) {
    uint64_t X, Y;
    std::memcpy(&X, A + N, 8);
    std::memcpy(&Y, B + N, 8);
    if (X != Y) {
      const uint64_t Diff = X ^ Y;
      if constexpr (std::endian::native == std::endian::little)
        return N + std::countr_zero(Diff) / 8;
      else
        return N + std::countl_zero(Diff) / 8;
    }
    N += 8;
  }
  while (N < Max && A[N] == B[N]) ++N;
  return N;
}
