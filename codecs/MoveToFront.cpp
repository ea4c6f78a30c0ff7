#include "MoveToFront.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint64_t Ones = 0x0101010101010101u;
constexpr uint64_t Highs = 0x8080808080808080u;

// The position of x in the list, eight entries per step. In a word of the
// list XORed with x the entry equal to x is a zero byte; the lowest flagged
// byte of (v − 1…) & ~v & 0x80… is the first zero, the flags above it may
// be false ones. The list holds every value once, so the search ends.
int Position(const unsigned char* order, unsigned char x) {
  const uint64_t pattern = Ones * x;
  for (int at = 0;; at += 8) {
    uint64_t word;
    std::memcpy(&word, order + at, 8);
    const uint64_t v = word ^ pattern;
    const uint64_t zeros = (v - Ones) & ~v & Highs;
    if (zeros) {
      if constexpr (std::endian::native == std::endian::little)
        return at + std::countr_zero(zeros) / 8;
      else
        return at + std::countl_zero(zeros) / 8;
    }
  }
}

// Entries 0 to r − 1 move one place back, eight at a time from the top
// down (each step reads its eight bytes before the next one overwrites
// them), then x goes to the front.
void MoveToFront(unsigned char* order, int r, unsigned char x) {
  int top = r;
  for (; top >= 8; top -= 8) {
    unsigned char chunk[8];
    std::memcpy(chunk, order + top - 8, 8);
    std::memcpy(order + top - 7, chunk, 8);
  }
  for (; top > 0; --top) order[top] = order[top - 1];
  order[0] = x;
}

#if defined(__SSE2__)

// The first 16 entries in one vector: the position of x among them is the
// first equal lane, and moving it to the front takes the list shifted by one
// lane, x in front, for the lanes up to its position, and the old lanes after.
__m128i Front16(__m128i list, unsigned char x, int r) {
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i moved = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(r + 1)));
  const __m128i shifted = _mm_or_si128(_mm_slli_si128(list, 1), _mm_cvtsi32_si128(x));
  return _mm_or_si128(_mm_and_si128(moved, shifted), _mm_andnot_si128(moved, list));
}

#endif

}  // namespace

TMTFEncode::TMTFEncode() { InitTable(); }

void TMTFEncode::InitTable() {
  for (int v = 0; v < 256; ++v) FOrder[v] = static_cast<unsigned char>(v);
}

bool TMTFEncode::Encode(unsigned char* buffer, int count) {
  if (count <= 0) return true;
  if (FBusy) return false;
  FBusy = true;
  unsigned char* const order = FOrder;
  for (int i = 0; i < count; ++i) {
    const unsigned char x = buffer[i];
    // Block-sorted data finds most bytes at the front, nearly all among the first 16.
    if (order[0] == x) {
      buffer[i] = 0;
      continue;
    }
#if defined(__SSE2__)
    const __m128i list = _mm_loadu_si128(reinterpret_cast<const __m128i*>(order));
    const int equal = _mm_movemask_epi8(_mm_cmpeq_epi8(list, _mm_set1_epi8(static_cast<char>(x))));
    if (equal) {
      const int r = std::countr_zero(static_cast<unsigned>(equal));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(order), Front16(list, x, r));
      buffer[i] = static_cast<unsigned char>(r);
      continue;
    }
#endif
    const int r = Position(order, x);
    buffer[i] = static_cast<unsigned char>(r);
    MoveToFront(order, r, x);
  }
  FBusy = false;
  return true;
}

TMTFDecode::TMTFDecode() { InitTable(); }

void TMTFDecode::InitTable() {
  for (int v = 0; v < 256; ++v) FOrder[v] = static_cast<unsigned char>(v);
}

bool TMTFDecode::Decode(unsigned char* buffer, int count) {
  if (count <= 0) return true;
  if (FBusy) return false;
  FBusy = true;
  unsigned char* const order = FOrder;
  unsigned char x = order[0];  // the front entry, kept while positions of 0 repeat it
  for (int i = 0; i < count; ++i) {
    const int r = buffer[i];
    if (r != 0) {
      x = order[r];
#if defined(__SSE2__)
      if (r < 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(order),
                         Front16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(order)), x, r));
      else
#endif
        MoveToFront(order, r, x);
    }
    buffer[i] = x;
  }
  FBusy = false;
  return true;
}
