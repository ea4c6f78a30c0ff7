#include "OxCrc.h"

#include <algorithm>
#include <vector>

TCrcCheck::TCrcCheck() { MakeCrcTable(); }

void TCrcCheck::SetCrcType(TCrcType Type) {
  FCrcType = Type;
  MakeCrcTable();
}

void TCrcCheck::MakeCrcTable() {
  const uint16_t K = FCrcType == ctPolyC001 ? 0xC001 : 0x8408;
  for (unsigned I = 0; I < 256; ++I) {
    uint16_t R = static_cast<uint16_t>(I);
    for (int Bit = 0; Bit < 8; ++Bit) R = (R & 1) ? static_cast<uint16_t>((R >> 1) ^ K) : static_cast<uint16_t>(R >> 1);
    FTable[0][I] = R;
  }
  for (int Step = 1; Step < 8; ++Step)
    for (unsigned I = 0; I < 256; ++I) {
      const uint16_t Prev = FTable[Step - 1][I];
      FTable[Step][I] = static_cast<uint16_t>((Prev >> 8) ^ FTable[0][Prev & 0xFF]);
    }
}

uint16_t TCrcCheck::UpDateCrc(uint16_t Crc, const void* Data, int Count) const {
  if (Count <= 0) return Crc;
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  uint32_t Running = Crc;
  const auto& T = FTable;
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
