#pragma once
// The 16-bit CRC that guards pack entries and whole packs.
//
// Reflected, initial value 0xFFFF, no final XOR. With the default table
// (ctCcitt) this is CRC-16/MCRF4XX, the CRC of every pack. Where the
// processor multiplies without carries, long runs of bytes are folded 64
// bytes per step with that instruction; elsewhere, and for short runs, the
// table does the work. Both give the same CRC.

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
  // Takes the table (and the folding constants) of the current type.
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
  // UpDateCrc by the table alone, whatever the processor: the reference the
  // folding path is checked and measured against.
  uint16_t UpDateCrcByTable(uint16_t Crc, const void* Data, int Count) const;
  // True when this processor multiplies without carries, so UpDateCrc folds;
  // with the wide form, on 64-byte vectors.
  static bool HasCarryLessMultiply();
  static bool HasWideCarryLessMultiply();

  // Entry i is the CRC register after feeding byte i into a zero register.
  const std::array<uint16_t, 256>& CrcTable() const { return FTables->Table[0]; }

 private:
  static constexpr int FoldDistances = 5;
  // A type's tables. They are built once per process and shared: a check is
  // made for every pack opened and every entry checked.
  struct TTables {
    // Table[k][i]: byte i followed by k zero bytes, so eight bytes are folded
    // in per step with the same result as one lookup per byte.
    std::array<std::array<uint16_t, 256>, 8> Table{};
    // For the folding path: pairs of x^(d + 63) and x^(d − 1) modulo the
    // polynomial, bit-reversed, for the fold distances d of 1,024, 512, 384,
    // 256 and 128 bits (see OxCrc.cpp).
    std::array<uint64_t, 2 * FoldDistances> Fold{};
  };
  static const TTables& TablesOf(TCrcType Type);

  TCrcType FCrcType = ctCcitt;
  const TTables* FTables = nullptr;
};

constexpr uint16_t CrcStart = 0xFFFF;
