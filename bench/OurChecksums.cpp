// The pack's CRC-16 as the pack feeds it, and a plain read of the same
// memory for the bandwidth it cannot beat.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BenchCodec.h"
#include "OxCrc.h"

namespace {

// Entry CRCs are fed in 32 KiB chunks.
constexpr size_t CrcChunk = 32768;

// Four independent sums, so the loop runs at the speed memory delivers.
unsigned MemoryRead(const unsigned char* Data, size_t Size) {
  uint64_t A = 0, B = 0, C = 0, D = 0;
  size_t I = 0;
  for (; I + 32 <= Size; I += 32) {
    uint64_t W[4];
    std::memcpy(W, Data + I, 32);
    A ^= W[0];
    B ^= W[1];
    C ^= W[2];
    D ^= W[3];
  }
  for (; I < Size; ++I) A ^= Data[I];
  return static_cast<unsigned>(A ^ B ^ C ^ D);
}

}  // namespace

// The CRC in 32 KiB calls, by UpDateCrc or by the table alone.
template <bool ByTable>
unsigned Crc16(const unsigned char* Data, size_t Size) {
  static const TCrcCheck Check;
  uint16_t Value = CrcStart;
  for (size_t At = 0; At < Size; At += CrcChunk) {
    const int Count = static_cast<int>(std::min(CrcChunk, Size - At));
    Value = ByTable ? Check.UpDateCrcByTable(Value, Data + At, Count) : Check.UpDateCrc(Value, Data + At, Count);
  }
  return Value;
}

std::vector<TBenchChecksum> OurChecksums() {
  const char* Path = !TCrcCheck::HasCarryLessMultiply()      ? "crc16 (table)"
                     : TCrcCheck::HasWideCarryLessMultiply() ? "crc16 (clmul, 64-byte vectors)"
                                                             : "crc16 (clmul)";
  return {
      {Path, true, Crc16<false>},
      {"crc16 by table", true, Crc16<true>},
      {"memory read", false, MemoryRead},
  };
}
