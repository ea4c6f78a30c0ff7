#include "OxCrc.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define OX_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace {

// The fold distances, in the order of TCrcCheck's constants: pair I is at 2I, 2I + 1.
enum { Fold1024, Fold512, Fold384, Fold256, Fold128 };

// Below this many bytes the table is as fast as setting up the fold.
constexpr int FoldMinimum = 128;
// The wide fold takes two 64-byte vectors per step.
constexpr int WideFoldMinimum = 256;

// x^Power modulo the polynomial (normal form, x^16 implied), bit e standing for x^e.
uint16_t PowerModulo(int Power, uint16_t Polynomial) {
  uint32_t R = 1;
  for (int I = 0; I < Power; ++I) {
    R <<= 1;
    if (R & 0x10000) R ^= 0x10000 | Polynomial;
  }
  return static_cast<uint16_t>(R);
}

uint16_t Reverse16(uint16_t V) {
  uint16_t R = 0;
  for (int I = 0; I < 16; ++I)
    if (V & (1u << I)) R = static_cast<uint16_t>(R | (1u << (15 - I)));
  return R;
}

#ifdef OX_CRC_FOLDING

// The folding path. Sixteen bytes loaded little-endian form a 128-bit value
// whose bit i stands for x^(127 − i): the reflected CRC takes byte 0, bit 0
// first. Moving such a value d bits further along the message multiplies it
// by x^d; split into its low half L (x^127 … x^64) and high half H (x^63 …
// x^0), that is L·x^(d+64) + H·x^d, and modulo the polynomial each power is a
// constant of 16 bits. A carry-less multiply of bit-reversed operands yields
// the product one degree short, so the constants are x^(d+63) and x^(d−1).
// Four lanes fold 64 bytes per step (eight lanes 128 bytes, with 64-byte
// vectors); they are folded into one at the end, whose 16 bytes and the last
// few bytes go through the table from a zero register: a CRC of the folded
// value is the CRC of all it stands for.
__attribute__((target("pclmul,sse2"))) __m128i Fold(__m128i Value, __m128i Constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(Value, Constants, 0x00), _mm_clmulepi64_si128(Value, Constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) __m128i Load(const uint8_t* P) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
}

// The pair of constants for one fold distance.
__attribute__((target("pclmul,sse2"))) __m128i Constants(const uint64_t* K, int Distance) {
  return _mm_set_epi64x(static_cast<long long>(K[2 * Distance + 1]), static_cast<long long>(K[2 * Distance]));
}

// Folds four lanes X[0..3] of consecutive 16-byte blocks into one, then the
// remaining whole blocks of P into it, and stores the result.
__attribute__((target("pclmul,sse2"))) void FinishFold(const __m128i X[4], const uint8_t* P, int Count,
                                                       const uint64_t* K, uint8_t Folded[16]) {
  const __m128i By128 = Constants(K, Fold128);
  __m128i R = _mm_xor_si128(_mm_xor_si128(Fold(X[0], Constants(K, Fold384)), Fold(X[1], Constants(K, Fold256))),
                            _mm_xor_si128(Fold(X[2], By128), X[3]));
  for (; Count >= 16; Count -= 16, P += 16) R = _mm_xor_si128(Fold(R, By128), Load(P));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Folded), R);
}

// Count is at least 64. Stores the 16 bytes that stand for all but the last
// Count mod 16 bytes, the running CRC folded into the first two.
__attribute__((target("pclmul,sse2"))) void FoldBlocks(uint16_t Crc, const uint8_t* P, int Count, const uint64_t* K,
                                                       uint8_t Folded[16]) {
  const __m128i By512 = Constants(K, Fold512);
  __m128i X[4] = {_mm_xor_si128(Load(P), _mm_cvtsi32_si128(Crc)), Load(P + 16), Load(P + 32), Load(P + 48)};
  P += 64;
  Count -= 64;
  for (; Count >= 64; Count -= 64, P += 64)
    for (int L = 0; L < 4; ++L) X[L] = _mm_xor_si128(Fold(X[L], By512), Load(P + 16 * L));
  FinishFold(X, P, Count, K, Folded);
}

// The same with 64-byte vectors of four lanes each, two vectors per step:
// eight lanes fold by 1,024 bits at a time. Count is at least 256.
__attribute__((target("avx512f,vpclmulqdq"))) __m512i WideFold(__m512i Value, __m512i Constants) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(Value, Constants, 0x00),
                          _mm512_clmulepi64_epi128(Value, Constants, 0x11));
}

// The pair of constants in each of the four lanes.
__attribute__((target("avx512f,vpclmulqdq"))) __m512i WideConstants(const uint64_t* K, int Distance) {
  const long long Low = static_cast<long long>(K[2 * Distance]), High = static_cast<long long>(K[2 * Distance + 1]);
  return _mm512_set_epi64(High, Low, High, Low, High, Low, High, Low);
}

__attribute__((target("avx512f,vpclmulqdq"))) void WideFoldBlocks(uint16_t Crc, const uint8_t* P, int Count,
                                                                  const uint64_t* K, uint8_t Folded[16]) {
  const __m512i By1024 = WideConstants(K, Fold1024);
  __m512i A = _mm512_xor_si512(_mm512_loadu_si512(P), _mm512_zextsi128_si512(_mm_cvtsi32_si128(Crc)));
  __m512i B = _mm512_loadu_si512(P + 64);
  P += 128;
  Count -= 128;
  for (; Count >= 128; Count -= 128, P += 128) {
    A = _mm512_xor_si512(WideFold(A, By1024), _mm512_loadu_si512(P));
    B = _mm512_xor_si512(WideFold(B, By1024), _mm512_loadu_si512(P + 64));
  }
  const __m512i Lanes = _mm512_xor_si512(WideFold(A, WideConstants(K, Fold512)), B);
  __m128i X[4];
  _mm512_storeu_si512(X, Lanes);
  FinishFold(X, P, Count, K, Folded);
}

#endif

}  // namespace

TCrcCheck::TCrcCheck() { MakeCrcTable(); }

void TCrcCheck::SetCrcType(TCrcType Type) {
  FCrcType = Type;
  MakeCrcTable();
}

void TCrcCheck::MakeCrcTable() { FTables = &TablesOf(FCrcType); }

const TCrcCheck::TTables& TCrcCheck::TablesOf(TCrcType Type) {
  auto Build = [](uint16_t K) {
    TTables T;
    for (unsigned I = 0; I < 256; ++I) {
      uint16_t R = static_cast<uint16_t>(I);
      for (int Bit = 0; Bit < 8; ++Bit) R = (R & 1) ? static_cast<uint16_t>((R >> 1) ^ K) : static_cast<uint16_t>(R >> 1);
      T.Table[0][I] = R;
    }
    for (int Step = 1; Step < 8; ++Step)
      for (unsigned I = 0; I < 256; ++I) {
        const uint16_t Prev = T.Table[Step - 1][I];
        T.Table[Step][I] = static_cast<uint16_t>((Prev >> 8) ^ T.Table[0][Prev & 0xFF]);
      }
    const uint16_t Polynomial = Reverse16(K);
    const int Distances[FoldDistances] = {1024, 512, 384, 256, 128};  // as Fold1024 ... Fold128
    for (int I = 0; I < FoldDistances; ++I) {
      T.Fold[2 * I] = static_cast<uint64_t>(Reverse16(PowerModulo(Distances[I] + 63, Polynomial))) << 48;
      T.Fold[2 * I + 1] = static_cast<uint64_t>(Reverse16(PowerModulo(Distances[I] - 1, Polynomial))) << 48;
    }
    return T;
  };
  static const TTables Ccitt = Build(0x8408);
  static const TTables PolyC001 = Build(0xC001);
  return Type == ctPolyC001 ? PolyC001 : Ccitt;
}

bool TCrcCheck::HasCarryLessMultiply() {
#ifdef OX_CRC_FOLDING
  static const bool Has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return Has;
#else
  return false;
#endif
}

bool TCrcCheck::HasWideCarryLessMultiply() {
#ifdef OX_CRC_FOLDING
  static const bool Has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  return Has;
#else
  return false;
#endif
}

uint16_t TCrcCheck::UpDateCrc(uint16_t Crc, const void* Data, int Count) const {
#ifdef OX_CRC_FOLDING
  if (Count >= FoldMinimum && HasCarryLessMultiply()) {
    uint8_t Folded[16];
    if (Count >= WideFoldMinimum && HasWideCarryLessMultiply())
      WideFoldBlocks(Crc, static_cast<const uint8_t*>(Data), Count, FTables->Fold.data(), Folded);
    else
      FoldBlocks(Crc, static_cast<const uint8_t*>(Data), Count, FTables->Fold.data(), Folded);
    const int Tail = Count % 16;
    const uint16_t Sum = UpDateCrcByTable(0, Folded, 16);
    return UpDateCrcByTable(Sum, static_cast<const uint8_t*>(Data) + Count - Tail, Tail);
  }
#endif
  return UpDateCrcByTable(Crc, Data, Count);
}

uint16_t TCrcCheck::UpDateCrcByTable(uint16_t Crc, const void* Data, int Count) const {
  if (Count <= 0) return Crc;
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  uint32_t Running = Crc;
  const auto& T = FTables->Table;
  for (; Count >= 8; Count -= 8, P += 8) {
    Running = T[7][(Running ^ P[0]) & 0xFF] ^ T[6][((Running >> 8) ^ P[1]) & 0xFF] ^ T[5][P[2]] ^ T[4][P[3]] ^
              T[3][P[4]] ^ T[2][P[5]] ^ T[1][P[6]] ^ T[0][P[7]];
  }
  for (; Count > 0; --Count, ++P) Running = T[0][(Running ^ *P) & 0xFF] ^ (Running >> 8);
  return static_cast<uint16_t>(Running);
}

uint16_t TCrcCheck::Crc(const void* Data, int Count) const { return UpDateCrc(CrcStart, Data, Count); }

bool TCrcCheck::ChunkedCrc(int64_t Count, int ChunkSize, const std::function<bool(uint8_t* Buffer, int N)>& Read,
                           uint16_t& Crc) const {
  std::vector<uint8_t> Buffer(size_t(std::clamp<int64_t>(Count, 0, ChunkSize)));
  uint16_t Running = CrcStart;
  bool Whole = true;
  for (int64_t Left = Count; Left > 0;) {
    const int N = int(std::min<int64_t>(Left, ChunkSize));
    Whole = Read(Buffer.data(), N) && Whole;
    Running = UpDateCrc(Running, Buffer.data(), N);
    Left -= N;
  }
  Crc = Running;
  return Whole;
}
