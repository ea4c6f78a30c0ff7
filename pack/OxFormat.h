#pragma once
// The pack file's byte layout: the 16-byte header, the table records of
// every version, entry names and compression kinds.
//
// A pack is: header (16 bytes), data area (DataSize bytes: each entry's
// stored bytes padded with zeros to a multiple of 16), the table (FileNum
// records), then the pack CRC (2 bytes) over everything before it. All
// integers are little-endian; the functions here read and write them byte by
// byte, so the layout is the same on any host.

#include <cstdint>
#include <string>
#include <string_view>

#include "FileTime.h"

constexpr int OxHeaderSize = 16;
constexpr int OxTable1Size = 32;  // version 0x0100
constexpr int OxTable2Size = 40;  // version 0x0200
constexpr int OxTable3Size = 48;  // versions 0x0300 and 0x0301
constexpr int OxNameSize = 21;
constexpr int OxExtSize = 3;
// A display name is at most 21 + 1 + 3 bytes; buffers hold one more for the
// terminator.
constexpr int OxDisplayNameMax = 25;

constexpr uint16_t OxVersion1 = 0x0100;
constexpr uint16_t OxVersion2 = 0x0200;
constexpr uint16_t OxVersionNew = 0x0300;      // made by NewPack
constexpr uint16_t OxVersionRewrite = 0x0301;  // rewritten after opening

// Time given to records of versions that stored none: 1989-12-31 15:00 UTC.
constexpr uint64_t OxLegacyTime = 0x01B41DDEA8EE9800;

struct TOxPackHeader {
  char Magic[6] = {'O', 'x', 'P', 'a', 'c', 'k'};  // not checked when reading
  uint16_t Version = OxVersionNew;
  int32_t DataSize = 0;
  int32_t FileNum = 0;
};

void WriteHeader(const TOxPackHeader& Header, uint8_t* Out);  // 16 bytes
TOxPackHeader ReadHeader(const uint8_t* In);                  // 16 bytes

// Compression kinds. Kinds 4 and 5 are requests to the writer only: it
// records them as ckBrenvik. A reader takes any kind but 1, 2 and 3 as
// stored bytes.
enum TCompKind : int8_t {
  ckNon = 0,
  ckQuorrel = 1,
  ckBrenvik = 2,
  ckNot = 3,  // every byte complemented
  ckBrenvikLE = 4,
  ckBrenvikMini = 5,
};

// Codec number of each kind 0..5; -1 means no codec. Codec 0 is the Quorrel
// codec, 1..3 the Brenvik standard, LE and Mini encoders (one decoder).
constexpr int KindCodec[6] = {-1, 0, 1, -1, 2, 3};
// KindCodec for any kind; -1 outside 0..5.
int KindToCodec(int Kind);
// Kinds whose stored bytes are a codec stream.
inline bool IsCompressedKind(int Kind) { return Kind == ckQuorrel || Kind == ckBrenvik; }
// Kinds whose stored bytes are not the content itself: compressed or complemented.
inline bool IsEncodedKind(int Kind) { return IsCompressedKind(Kind) || Kind == ckNot; }

struct TOxFileTable3 {
  char Name[OxNameSize] = {};  // NUL-padded; 21 bytes leave no terminator
  char Ext[OxExtSize] = {};    // without the dot, NUL-padded
  int32_t Offset = 0;          // from the start of the data area
  int32_t Size = 0;            // decoded size
  int32_t DSize = 0;           // stored size, padding excluded
  int8_t Comp = ckNon;         // compression kind
  uint8_t IsCrc = 0;           // 1: Crc holds the CRC of the stored bytes
  uint16_t Crc = 0;            // the entry CRC
  TFileTime Time;              // last-write time of the source file

  // A deleted record has Name and Ext all zero.
  bool IsDeleted() const { return Name[0] == 0; }
};

// Size of one table record in a pack of Version; 0 for an unknown version.
int TableRecordSize(uint16_t Version);

void WriteTable3(const TOxFileTable3& Record, uint8_t* Out);  // 48 bytes
TOxFileTable3 ReadTable3(const uint8_t* In);                  // 48 bytes
// Reads a record of TableRecordSize(Version) bytes and widens a legacy one:
// 0x0100 gets DSize = Size, kind 0; 0x0100 and 0x0200 get no CRC and
// OxLegacyTime. Version must be a known one.
TOxFileTable3 ReadTableRecord(const uint8_t* In, uint16_t Version);

// Splits an entry name into Name and Ext at its last dot (not a leading
// one), cutting by bytes to 21 and 3; bytes are kept as they are.
void MakeFTName(std::string_view EntryName, TOxFileTable3& Record);
// Name, then "." and Ext when Ext is not empty; "" for a deleted record.
std::string FTDisplayName(const TOxFileTable3& Record);
// Shift-JIS lead bytes: 0x81-0x9F and 0xE0-0xFC.
bool IsSjisLeadByte(uint8_t Byte);
// Upper-cases a-z; the two bytes of a double-byte character stay as they are.
std::string MbUpperCase(std::string_view Text);
