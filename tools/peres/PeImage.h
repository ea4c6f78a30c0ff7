#pragma once
// The headers of a PE image: where its fields and sections are, and how an
// address in memory (an RVA) maps to bytes of the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

uint16_t PeGet16(std::span<const uint8_t> Bytes, size_t Offset);
uint32_t PeGet32(std::span<const uint8_t> Bytes, size_t Offset);
void PePut16(std::span<uint8_t> Bytes, size_t Offset, uint16_t Value);
void PePut32(std::span<uint8_t> Bytes, size_t Offset, uint32_t Value);

constexpr size_t PeSectionHeaderSize = 40;
constexpr uint32_t PeDirectoryResource = 2;
constexpr uint32_t PeDirectoryCertificate = 4;

struct TPeSection {
  char Name[8];
  uint32_t VirtualSize;
  uint32_t VirtualAddress;
  uint32_t SizeOfRawData;
  uint32_t PointerToRawData;
  size_t HeaderOffset;  // of its entry in the section table
};

struct TPeHeaders {
  size_t FileHeaderOffset = 0;  // the COFF header, after "PE\0\0"
  size_t OptionalHeaderOffset = 0;
  size_t SectionTableOffset = 0;
  size_t DirectoryOffset = 0;  // the data directory array
  uint32_t DirectoryCount = 0;
  uint32_t SectionAlignment = 0;
  uint32_t FileAlignment = 0;
  uint32_t SizeOfHeaders = 0;
  uint32_t SizeOfImage = 0;
  uint32_t CheckSum = 0;
  uint32_t SizeOfInitializedData = 0;
  std::vector<TPeSection> Sections;

  size_t SectionTableEnd() const { return SectionTableOffset + Sections.size() * PeSectionHeaderSize; }
  // Offsets of the optional header fields this library rewrites; the same
  // in PE32 and PE32+.
  size_t SizeOfInitializedDataOffset() const { return OptionalHeaderOffset + 8; }
  size_t SizeOfImageOffset() const { return OptionalHeaderOffset + 56; }
  size_t CheckSumOffset() const { return OptionalHeaderOffset + 64; }
  size_t DirectoryEntryOffset(uint32_t Index) const { return DirectoryOffset + Index * 8; }
};

// Reads the headers and the section table. False with Error when Bytes is
// no PE32 or PE32+ image or is cut short before the end of the section table.
bool ReadPeHeaders(std::span<const uint8_t> Bytes, TPeHeaders& Headers, std::string& Error);

// A data directory entry: {RVA or file offset, size}; {0, 0} when the image
// has fewer entries.
struct TPeDirectory {
  uint32_t Address = 0;
  uint32_t Size = 0;
};
TPeDirectory PeDirectory(std::span<const uint8_t> Bytes, const TPeHeaders& Headers, uint32_t Index);

// Just past the furthest raw data of any section (the headers' size when no
// section has raw data).
uint64_t PeRawDataEnd(const TPeHeaders& Headers);

// How far a section reaches in memory: linkers may leave VirtualSize 0.
uint64_t PeMemorySize(const TPeSection& Section);

// The section whose memory holds Rva, or nullptr.
const TPeSection* PeSectionAt(const TPeHeaders& Headers, uint32_t Rva);

// The bytes of the file behind [Rva, Rva + Size): all inside one section's
// raw data and inside Bytes. False when any byte is not.
bool PeMapRva(std::span<const uint8_t> Bytes, const TPeHeaders& Headers, uint32_t Rva, uint32_t Size,
              std::span<const uint8_t>& Mapped);

// The bytes of the file from Rva to the end of its section's raw data.
// False when Rva lies in no section or past its raw data.
bool PeMapToSectionEnd(std::span<const uint8_t> Bytes, const TPeHeaders& Headers, uint32_t Rva,
                       std::span<const uint8_t>& Mapped);

// The header checksum of a whole file (the field at ChecksumOffset counts as 0).
uint32_t PeChecksum(std::span<const uint8_t> File, size_t ChecksumOffset);
