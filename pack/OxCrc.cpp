#include "pack/OxCrc.h"

TCrcCheck::TCrcCheck() { MakeCrcTable(); }

void TCrcCheck::SetCrcType(TCrcType Type) {
  FCrcType = Type;
  MakeCrcTable();
}

void TCrcCheck::MakeCrcTable() {
  const uint16_t K = FCrcType == ctPolyC001 ? 0xC001 : 0x8408;
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t r = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? static_cast<uint16_t>((r >> 1) ^ K) : static_cast<uint16_t>(r >> 1);
    FTable[0][i] = r;
  }
  for (int k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i) {
      const uint16_t prev = FTable[k - 1][i];
      FTable[k][i] = static_cast<uint16_t>((prev >> 8) ^ FTable[0][prev & 0xFF]);
    }
}

uint16_t TCrcCheck::UpDateCrc(uint16_t Crc, const void* Data, int Count) const {
  if (Count <= 0) return Crc;
  const uint8_t* p = static_cast<const uint8_t*>(Data);
  uint32_t crc = Crc;
  const auto& T = FTable;
  for (; Count >= 8; Count -= 8, p += 8) {
    crc = T[7][(crc ^ p[0]) & 0xFF] ^ T[6][((crc >> 8) ^ p[1]) & 0xFF] ^ T[5][p[2]] ^ T[4][p[3]] ^
          T[3][p[4]] ^ T[2][p[5]] ^ T[1][p[6]] ^ T[0][p[7]];
  }
  for (; Count > 0; --Count, ++p) crc = T[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return static_cast<uint16_t>(crc);
}

uint16_t TCrcCheck::Crc(const void* Data, int Count) const { return UpDateCrc(CrcStart, Data, Count); }
