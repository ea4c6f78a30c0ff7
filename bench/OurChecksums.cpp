// The pack's CRC-16 as the pack feeds it, and a plain read of the same
// memory for the bandwidth it cannot beat.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BenchCodec.h"
#include "pack/OxCrc.h"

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

std::vector<TBenchChecksum> OurChecksums() {
  TBenchChecksum Crc;
  Crc.Name = "crc16";
  Crc.Ours = true;
  Crc.Run = [](const unsigned char* Data, size_t Size) {
    static const TCrcCheck Check;
    uint16_t Value = CrcStart;
    for (size_t At = 0; At < Size; At += CrcChunk)
      Value = Check.UpDateCrc(Value, Data + At, static_cast<int>(std::min(CrcChunk, Size - At)));
    return static_cast<unsigned>(Value);
  };
  TBenchChecksum Read;
  Read.Name = "memory read";
  Read.Run = MemoryRead;
  return {Crc, Read};
}
