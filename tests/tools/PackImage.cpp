/*
 * Builds pack images as byte strings and takes them apart again, both by plain offset arithmetic.
 * The builder lays out a 16-byte header, the data area, the record table and, from version 0x0300
 * on, a closing CRC. The parser finds the table and that CRC again from the data size and record
 * count in the header. Offsets in records count from the start of the data area, so reading stored
 * bytes adds the 16 header bytes back.
 */
#include "PackImage.h"

#include "Bytes.h"

#include <cstring>
#include <stdexcept>

namespace {

std::string Field(const std::string& Text, size_t Width) {
  std::string Padded = Text.substr(0, Width);
  Padded.resize(Width, '\0');
  return Padded;
}

// A name that fills its field has no zero; find then gives npos and substr keeps the whole field.
std::string Trimmed(const std::string& Padded) { return Padded.substr(0, Padded.find('\0')); }

}  // namespace

uint16_t ImageCrc(const std::string& Bytes) {
  uint16_t Crc = 0xFFFF;
  for (unsigned char B : Bytes) {
    Crc ^= B;
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 1) ? (Crc >> 1) ^ 0x8408 : Crc >> 1;
  }
  return Crc;
}

std::string BuildPackImage(const std::vector<TImageEntry>& Entries, uint16_t Version) {
  std::string Data, Table;
  for (const auto& Entry : Entries) {
    int32_t Offset = static_cast<int32_t>(Data.size());
    Data += Entry.Stored;
    // Rounds up to a multiple of 16, where the next entry starts: 12 bytes grow to 16, while 16
    // stay 16. The padding belongs to no record.
    Data.resize((Data.size() + 15) / 16 * 16, '\0');
    int32_t Size = Entry.Size >= 0 ? Entry.Size : static_cast<int32_t>(Entry.Stored.size());
    Table += Field(Entry.Name, 21) + Field(Entry.Ext, 3);
    Append32(Table, static_cast<uint32_t>(Offset));
    Append32(Table, static_cast<uint32_t>(Size));
    // The shortest record ends here, at 21 + 3 + 4 + 4 = 32 bytes.
    if (Version == 0x0100) continue;
    Append32(Table, static_cast<uint32_t>(Entry.Stored.size()));
    Table += static_cast<char>(Entry.Comp);
    if (Version == 0x0200) {
      // Three zero bytes bring this record to 32 + 4 + 1 + 3 = 40 bytes; the full one below takes
      // 48.
      Table.append(3, '\0');
      continue;
    }
    Table += static_cast<char>(Entry.HasCrc ? 1 : 0);
    Append16(Table, Entry.HasCrc ? ImageCrc(Entry.Stored) : 0);
    Append64(Table, Entry.Time);
  }
  std::string Pack = "OxPack";
  Append16(Pack, Version);
  Append32(Pack, static_cast<uint32_t>(Data.size()));
  Append32(Pack, static_cast<uint32_t>(Entries.size()));
  Pack += Data + Table;
  if (Version >= 0x0300) Append16(Pack, ImageCrc(Pack));
  return Pack;
}

TParsedImage ParsePackImage(const std::string& Bytes) {
  TParsedImage Image;
  // 18 bytes is a pack without entries: the 16-byte header and the 2-byte CRC.
  if (Bytes.size() < 18 || Bytes.compare(0, 6, "OxPack") != 0) throw std::runtime_error("no pack header");
  Image.Version = Get16(Bytes, 6);
  Image.DataSize = static_cast<int32_t>(Get32(Bytes, 8));
  Image.FileNum = static_cast<int32_t>(Get32(Bytes, 12));
  if (Image.Version != 0x0300 && Image.Version != 0x0301) throw std::runtime_error("not a current version");
  size_t TableAt = 16 + size_t(Image.DataSize);
  size_t CrcAt = TableAt + 48 * size_t(Image.FileNum);
  if (Bytes.size() < CrcAt + 2) throw std::runtime_error("pack shorter than its header promises");
  for (int I = 0; I < Image.FileNum; ++I) {
    size_t At = TableAt + 48 * size_t(I);
    TImageRecord Record;
    Record.Name = Trimmed(Bytes.substr(At, 21));
    Record.Ext = Trimmed(Bytes.substr(At + 21, 3));
    Record.Offset = static_cast<int32_t>(Get32(Bytes, At + 24));
    Record.Size = static_cast<int32_t>(Get32(Bytes, At + 28));
    Record.DSize = static_cast<int32_t>(Get32(Bytes, At + 32));
    Record.Comp = static_cast<int8_t>(Bytes[At + 36]);
    Record.IsCrc = static_cast<uint8_t>(Bytes[At + 37]);
    Record.Crc = Get16(Bytes, At + 38);
    Record.Time = Get64(Bytes, At + 40);
    Image.Records.push_back(Record);
  }
  // The CRC covers header, data and table but not itself. A mismatch only clears the flag, so a
  // damaged pack can still be inspected.
  Image.PackCrcOk = ImageCrc(Bytes.substr(0, CrcAt)) == Get16(Bytes, CrcAt);
  return Image;
}

std::string StoredBytes(const std::string& Pack, const TImageRecord& Record) {
  return Pack.substr(16 + size_t(Record.Offset), size_t(Record.DSize));
}
