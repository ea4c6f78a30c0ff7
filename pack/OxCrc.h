#pragma once
// The 16-bit CRC that guards pack entries and whole packs.
//
// Table-driven, reflected, initial value 0xFFFF, no final XOR. With the
// default table (ctCcitt) this is CRC-16/MCRF4XX, the CRC of every pack.

#include <array>
#include <cstdint>
#include <functional>

enum TCrcType : uint8_t {
  ctCcitt = 0,     // reflected constant 0x8408 (polynomial 0x1021)
  ctPolyC001 = 1,  // reflected constant 0xC001 (polynomial 0x8003)
};

class TCrcCheck {
public:
  // Starts with ctCcitt and its table built.
  TCrcCheck();

  TCrcType GetCrcType() const { return FCrcType; }
  // Stores the type and rebuilds the table. A value other than ctPolyC001
  // builds the ctCcitt table.
  void SetCrcType(TCrcType Type);
  // Builds the table for the current type.
  void MakeCrcTable();

  // The running CRC after Count more bytes of Data. Count <= 0 returns Crc
  // unchanged. A running CRC starts at 0xFFFF; there is no final step.
  uint16_t UpDateCrc(uint16_t Crc, const void* Data, int Count) const;
  // UpDateCrc started from 0xFFFF.
  uint16_t Crc(const void* Data, int Count) const;
  // The CRC from 0xFFFF of Count bytes that Read delivers ChunkSize bytes at
  // a time, the last chunk shorter. Read(Buffer, N) places the next N bytes
  // in Buffer and says whether all of them came. A short chunk does not stop
  // the reading: its missing bytes count as whatever the buffer held. True
  // when every chunk came whole; Crc is set either way.
  bool ChunkedCrc(int64_t Count, int ChunkSize, const std::function<bool(uint8_t* Buffer, int N)>& Read,
                  uint16_t& Crc) const;

  // Entry i is the CRC register after feeding byte i into a zero register.
  const std::array<uint16_t, 256>& CrcTable() const { return FTable[0]; }

private:
  TCrcType FCrcType = ctCcitt;
  // FTable[k][i]: byte i followed by k zero bytes, so eight bytes are folded
  // in per step with the same result as one lookup per byte.
  std::array<std::array<uint16_t, 256>, 8> FTable{};
};

constexpr uint16_t CrcStart = 0xFFFF;
