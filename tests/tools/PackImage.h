#pragma once
// Pack files written and read byte by byte, independently of the pack
// library, so the tool can be fed packs the library would never write
// (crafted names, legacy versions, damage) and its own output can be checked
// against the format itself.

#include <cstdint>
#include <string>
#include <vector>

struct TImageEntry {
  std::string Name;    // raw bytes of the 21-byte field (cut or padded)
  std::string Ext;     // raw bytes of the 3-byte field
  std::string Stored;  // the bytes that lie in the data area
  int32_t Size = -1;   // original size; -1: the length of Stored
  int8_t Comp = 0;
  bool HasCrc = true;
  uint64_t Time = 0x01D0000000000000ULL;
};

// CRC-16 with reflected constant 0x8408, start 0xFFFF, no final XOR.
uint16_t ImageCrc(const std::string& Bytes);

// A complete pack of `Version` (0x0100 and 0x0200 get their short records and
// no pack CRC). Deleted entries are given with empty Name and Ext.
std::string BuildPackImage(const std::vector<TImageEntry>& Entries, uint16_t Version = 0x0300);

struct TImageRecord {
  std::string Name, Ext;
  int32_t Offset, Size, DSize;
  int8_t Comp;
  uint8_t IsCrc;
  uint16_t Crc;
  uint64_t Time;
};

struct TParsedImage {
  uint16_t Version = 0;
  int32_t DataSize = 0;
  int32_t FileNum = 0;
  std::vector<TImageRecord> Records;
  bool PackCrcOk = false;
};

// Reads a pack of version 0x0300 or 0x0301; throws std::runtime_error when
// the bytes are not one.
TParsedImage ParsePackImage(const std::string& Bytes);

// The stored bytes of `Record`.
std::string StoredBytes(const std::string& Pack, const TImageRecord& Record);
