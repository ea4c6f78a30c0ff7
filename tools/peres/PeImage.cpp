/*
 * Parses the headers of a PE image held as a byte span and translates memory addresses into file
 * bytes. ReadPeHeaders comes first: it checks the header bounds and fills a TPeHeaders, on whose
 * offsets and sections the directory and mapping functions rely, so they need the same bytes it
 * was parsed from. It does not check the sections' raw data against the file; PeMapRva does that
 * for each range. The PeGet and PePut helpers are little-endian on any host and leave bounds to
 * the caller.
 */
#include "PeImage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t DosHeaderSize = 64;
constexpr size_t NewHeaderPointer = 60;  // e_lfanew: where the PE signature is
constexpr size_t FileHeaderSize = 20;
constexpr uint16_t MagicPe32 = 0x10B;
constexpr uint16_t MagicPe32Plus = 0x20B;
// The data directory follows the fixed fields, which differ only in the
// width of the image base and the stack and heap sizes.
constexpr size_t DirectoryOffsetPe32 = 96;
// The four stack and heap sizes grow by 4 bytes each, 96 + 16 = 112; the wider image base takes
// the place of a field that PE32+ lacks.
constexpr size_t DirectoryOffsetPe32Plus = 112;

// Only bytes the file holds: memory past a section's raw data is zeros.
uint64_t BackedSize(const TPeSection& Section) {
  // Raw data padded beyond the memory size does not count either: 0x1000 in memory with 0x1200 raw
  // gives 0x1000, and 0x3000 with 0x200 raw gives 0x200.
  return std::min<uint64_t>(PeMemorySize(Section), Section.SizeOfRawData);
}

}  // namespace

uint16_t PeGet16(std::span<const uint8_t> Bytes, size_t Offset) {
  return static_cast<uint16_t>(Bytes[Offset] | Bytes[Offset + 1] << 8);
}

uint32_t PeGet32(std::span<const uint8_t> Bytes, size_t Offset) {
  // Each byte is widened before its shift, to keep a top byte of 0x80 or more out of the sign bit
  // of an int.
  return static_cast<uint32_t>(Bytes[Offset]) | static_cast<uint32_t>(Bytes[Offset + 1]) << 8 |
         static_cast<uint32_t>(Bytes[Offset + 2]) << 16 | static_cast<uint32_t>(Bytes[Offset + 3]) << 24;
}

void PePut16(std::span<uint8_t> Bytes, size_t Offset, uint16_t Value) {
  Bytes[Offset] = static_cast<uint8_t>(Value);
  Bytes[Offset + 1] = static_cast<uint8_t>(Value >> 8);
}

void PePut32(std::span<uint8_t> Bytes, size_t Offset, uint32_t Value) {
  for (int I = 0; I < 4; ++I) Bytes[Offset + I] = static_cast<uint8_t>(Value >> (8 * I));
}

bool ReadPeHeaders(std::span<const uint8_t> Bytes, TPeHeaders& Headers, std::string& Error) {
  if (Bytes.size() < DosHeaderSize || Bytes[0] != 'M' || Bytes[1] != 'Z') {
    Error = "not a Windows executable (no MZ header)";
    return false;
  }
  // Held in 64 bits, so that adding the header sizes to a pointer near 0xFFFFFFFF cannot wrap past
  // the check.
  const uint64_t Signature = PeGet32(Bytes, NewHeaderPointer);
  if (Signature + 4 + FileHeaderSize > Bytes.size()) {
    Error = "not a PE image: its PE header lies past the end of the file";
    return false;
  }
  if (std::memcmp(Bytes.data() + Signature, "PE\0\0", 4) != 0) {
    Error = "not a PE image (no PE signature)";
    return false;
  }
  TPeHeaders H;
  H.FileHeaderOffset = size_t(Signature) + 4;
  const uint16_t SectionCount = PeGet16(Bytes, H.FileHeaderOffset + 2);
  const uint16_t OptionalSize = PeGet16(Bytes, H.FileHeaderOffset + 16);
  H.OptionalHeaderOffset = H.FileHeaderOffset + FileHeaderSize;
  // The two bytes of the magic must be there before they are read; the full size is checked once
  // the kind is known.
  if (H.OptionalHeaderOffset + OptionalSize > Bytes.size() || OptionalSize < 2) {
    Error = "the PE optional header is cut short";
    return false;
  }
  const uint16_t Magic = PeGet16(Bytes, H.OptionalHeaderOffset);
  size_t DirectoryOffset = 0;
  if (Magic == MagicPe32)
    DirectoryOffset = DirectoryOffsetPe32;
  else if (Magic == MagicPe32Plus)
    DirectoryOffset = DirectoryOffsetPe32Plus;
  else {
    Error = "neither a PE32 nor a PE32+ image (unknown optional header kind)";
    return false;
  }
  // Covers all the fixed fields read below, the last of which ends at byte 68 of the optional
  // header.
  if (OptionalSize < DirectoryOffset) {
    Error = "the PE optional header is too small for its kind";
    return false;
  }
  const size_t O = H.OptionalHeaderOffset;
  H.DirectoryOffset = O + DirectoryOffset;
  // The entry count is the last fixed field, right before the directory: at 92 in PE32 and at 108
  // in PE32+.
  H.DirectoryCount = PeGet32(Bytes, H.DirectoryOffset - 4);
  // Dividing avoids an overflow of the count times 8. A PE32 header of 224 bytes has room for (224
  // - 96) / 8 = 16 entries.
  if (H.DirectoryCount > (OptionalSize - DirectoryOffset) / 8) {
    Error = "the data directory does not fit in the PE optional header";
    return false;
  }
  H.SizeOfInitializedData = PeGet32(Bytes, H.SizeOfInitializedDataOffset());
  H.SectionAlignment = PeGet32(Bytes, O + 32);
  H.FileAlignment = PeGet32(Bytes, O + 36);
  H.SizeOfImage = PeGet32(Bytes, H.SizeOfImageOffset());
  H.SizeOfHeaders = PeGet32(Bytes, O + 60);
  H.CheckSum = PeGet32(Bytes, H.CheckSumOffset());

  // The table follows the declared size of the optional header, not the last directory entry.
  H.SectionTableOffset = O + OptionalSize;
  if (H.SectionTableOffset + size_t(SectionCount) * PeSectionHeaderSize > Bytes.size()) {
    Error = "the section table is cut short";
    return false;
  }
  H.Sections.resize(SectionCount);
  for (size_t I = 0; I < SectionCount; ++I) {
    TPeSection& S = H.Sections[I];
    S.HeaderOffset = H.SectionTableOffset + I * PeSectionHeaderSize;
    // A name that uses all 8 bytes has no terminating zero.
    std::memcpy(S.Name, Bytes.data() + S.HeaderOffset, sizeof S.Name);
    S.VirtualSize = PeGet32(Bytes, S.HeaderOffset + 8);
    S.VirtualAddress = PeGet32(Bytes, S.HeaderOffset + 12);
    S.SizeOfRawData = PeGet32(Bytes, S.HeaderOffset + 16);
    S.PointerToRawData = PeGet32(Bytes, S.HeaderOffset + 20);
  }
  // Headers is set only here, so a failed read leaves the caller's value as it was.
  Headers = std::move(H);
  return true;
}

TPeDirectory PeDirectory(std::span<const uint8_t> Bytes, const TPeHeaders& Headers, uint32_t Index) {
  // ReadPeHeaders made sure that DirectoryCount entries fit, so this test also bounds the two
  // reads below.
  if (Index >= Headers.DirectoryCount) return {};
  const size_t Entry = Headers.DirectoryEntryOffset(Index);
  return {PeGet32(Bytes, Entry), PeGet32(Bytes, Entry + 4)};
}

uint64_t PeRawDataEnd(const TPeHeaders& Headers) {
  // Starts from the headers, so the result is never less than their size. Sections without raw
  // data are passed over, whatever their file pointer holds.
  uint64_t End = Headers.SizeOfHeaders;
  for (const TPeSection& S : Headers.Sections)
    if (S.SizeOfRawData != 0) End = std::max<uint64_t>(End, uint64_t{S.PointerToRawData} + S.SizeOfRawData);
  return End;
}

uint64_t PeMemorySize(const TPeSection& Section) {
  return Section.VirtualSize != 0 ? Section.VirtualSize : Section.SizeOfRawData;
}

const TPeSection* PeSectionAt(const TPeHeaders& Headers, uint32_t Rva) {
  // Subtracting after the comparison avoids a wrap in address plus size. If sections overlap, the
  // first in table order wins. The pointer is into Headers.Sections and lasts only as long as that
  // vector is unchanged.
  for (const TPeSection& S : Headers.Sections)
    if (Rva >= S.VirtualAddress && Rva - S.VirtualAddress < PeMemorySize(S)) return &S;
  return nullptr;
}

bool PeMapRva(std::span<const uint8_t> Bytes, const TPeHeaders& Headers, uint32_t Rva, uint32_t Size,
              std::span<const uint8_t>& Mapped) {
  const TPeSection* S = PeSectionAt(Headers, Rva);
  if (S == nullptr) return false;
  const uint64_t Inside = Rva - S->VirtualAddress;
  if (Inside + Size > BackedSize(*S)) return false;
  // With a section at 0x1000 whose raw data start at 0x400, Rva 0x1010 is 0x10 inside and maps to
  // offset 0x410. Mapped is a view into Bytes, not a copy.
  const uint64_t Offset = S->PointerToRawData + Inside;
  if (Offset + Size > Bytes.size()) return false;
  Mapped = Bytes.subspan(size_t(Offset), Size);
  return true;
}

bool PeMapToSectionEnd(std::span<const uint8_t> Bytes, const TPeHeaders& Headers, uint32_t Rva,
                       std::span<const uint8_t>& Mapped) {
  const TPeSection* S = PeSectionAt(Headers, Rva);
  if (S == nullptr) return false;
  const uint64_t Inside = Rva - S->VirtualAddress;
  // Must come before the subtraction below, which would wrap for an Rva past the raw data.
  if (Inside >= BackedSize(*S)) return false;
  return PeMapRva(Bytes, Headers, Rva, static_cast<uint32_t>(BackedSize(*S) - Inside), Mapped);
}

uint32_t PeChecksum(std::span<const uint8_t> File, size_t ChecksumOffset) {
  // The exact sum of the little-endian words, folded once at the end: the
  // same as folding after every word, and a plain loop over the bytes.
  const uint8_t* P = File.data();
  const size_t Size = File.size();
  // The field is taken out with the same byte weights it went in with, low or high by its offset.
  // Folding adds the carries back in: 0x2FFFE gives 0xFFFE + 2 = 0x10000, then 1.
  uint64_t Sum = 0;
  for (size_t I = 0; I + 1 < Size; I += 2) Sum += P[I] | P[I + 1] << 8;
  // The last byte of an odd-sized file counts as a word whose high byte is zero.
  if (Size % 2 != 0) Sum += P[Size - 1];
  // The checksum field counts as zeros.
  for (size_t I = ChecksumOffset; I < ChecksumOffset + 4 && I < Size; ++I) Sum -= uint64_t{P[I]} << (8 * (I % 2));
  while (Sum >> 16 != 0) Sum = (Sum & 0xFFFF) + (Sum >> 16);
  // The file size is added after the folding, so the result can be wider than 16 bits.
  return static_cast<uint32_t>(Sum) + static_cast<uint32_t>(Size);
}
