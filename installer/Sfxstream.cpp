#include "Sfxstream.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t DosHeaderSize = 64;
constexpr size_t PeHeaderSize = 24;  // signature and file header
constexpr size_t SectionHeaderSize = 40;
// The optional header's kinds and where their data directories start.
constexpr uint16_t MagicPe32 = 0x10B;
constexpr uint16_t MagicPe32Plus = 0x20B;
constexpr size_t DirectoryOffsetPe32 = 96;
constexpr size_t DirectoryOffsetPe32Plus = 112;
constexpr uint32_t SecurityDirectory = 4;  // its address is a file offset, not an RVA

uint16_t Get16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }

uint32_t Get32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16 |
         static_cast<uint32_t>(P[3]) << 24;
}

// The fields of the DOS and PE headers both searches need.
struct TImageHeaders {
  int64_t PeOffset = 0;
  uint16_t SectionCount = 0;
  uint16_t OptionalSize = 0;
};

bool ReadImageHeaders(const TReadExactly& ReadExactly, TImageHeaders& Headers) {
  uint8_t Dos[DosHeaderSize];
  if (!ReadExactly(0, Dos, sizeof Dos)) return false;
  // Executables of the PE kind keep their relocation table offset at 64.
  if (Get16(Dos + 24) != 64) return false;
  Headers.PeOffset = Get32(Dos + 60);

  uint8_t Pe[PeHeaderSize];
  if (!ReadExactly(Headers.PeOffset, Pe, sizeof Pe)) return false;
  if (Pe[0] != 'P' || Pe[1] != 'E' || Pe[2] != 0 || Pe[3] != 0) return false;
  Headers.SectionCount = Get16(Pe + 6);
  Headers.OptionalSize = Get16(Pe + 20);
  return Headers.SectionCount != 0;
}

}  // namespace

int64_t ExecutableImageEnd(const TReadExactly& ReadExactly) {
  TImageHeaders Headers;
  if (!ReadImageHeaders(ReadExactly, Headers)) return 0;
  const int64_t TableOffset = Headers.PeOffset + PeHeaderSize + Headers.OptionalSize;

  std::vector<uint8_t> Table(Headers.SectionCount * SectionHeaderSize);
  if (!ReadExactly(TableOffset, Table.data(), Table.size())) return 0;
  // Sections need not be listed in file order: take the end lying furthest.
  int64_t End = 0;
  for (size_t I = 0; I < Headers.SectionCount; ++I) {
    const uint8_t* Section = Table.data() + I * SectionHeaderSize;
    End = std::max<int64_t>(End, int64_t{Get32(Section + 20)} + Get32(Section + 16));
  }
  return End;
}

int64_t CertificateTableOffset(const TReadExactly& ReadExactly) {
  TImageHeaders Headers;
  if (!ReadImageHeaders(ReadExactly, Headers)) return 0;
  const int64_t Optional = Headers.PeOffset + PeHeaderSize;
  uint8_t Magic[2];
  if (Headers.OptionalSize < sizeof Magic || !ReadExactly(Optional, Magic, sizeof Magic)) return 0;
  size_t Directories = 0;
  if (Get16(Magic) == MagicPe32)
    Directories = DirectoryOffsetPe32;
  else if (Get16(Magic) == MagicPe32Plus)
    Directories = DirectoryOffsetPe32Plus;
  else
    return 0;
  // The entry must lie inside the optional header and be one it counts.
  const size_t Entry = Directories + SecurityDirectory * 8;
  if (Headers.OptionalSize < Entry + 8) return 0;
  uint8_t Count[4], Security[8];
  if (!ReadExactly(Optional + int64_t(Directories) - 4, Count, sizeof Count) || Get32(Count) <= SecurityDirectory)
    return 0;
  if (!ReadExactly(Optional + int64_t(Entry), Security, sizeof Security)) return 0;
  // A table of no bytes is no table.
  return Get32(Security + 4) == 0 ? 0 : int64_t{Get32(Security)};
}

TAppendedData FindAppendedData(const TReadExactly& ReadExactly, int64_t FileSize) {
  // An image that claims more than the file holds has nothing appended.
  const int64_t Start = std::clamp<int64_t>(ExecutableImageEnd(ReadExactly), 0, FileSize);
  const int64_t Certificate = Start == 0 ? 0 : CertificateTableOffset(ReadExactly);
  const bool Signed = Certificate != 0 && Certificate >= Start && Certificate <= FileSize;
  return {Start, Signed ? Certificate : FileSize};
}

TSFXStream::TSFXStream(const std::string& FileName) : TFileStream(FileName, fmOpenRead | fmShareDenyWrite) {
  // FPayload is still {0, 0} here: the base stream's seeks address the file itself.
  const int64_t FileSize = TFileStream::Seek(0, soFromEnd);
  FPayload = FindAppendedData(
      [this](int64_t Offset, void* Buffer, size_t Count) {
        if (TFileStream::Seek(Offset, soFromBeginning) != Offset) return false;
        return TFileStream::Read(Buffer, int64_t(Count)) == int64_t(Count);
      },
      FileSize);
  Seek(0, soFromBeginning);
}

int64_t TSFXStream::Read(void* Buffer, int64_t Count) {
  const int64_t Left = FPayload.End - TFileStream::Seek(0, soFromCurrent);
  return TFileStream::Read(Buffer, std::clamp<int64_t>(Count, 0, std::max<int64_t>(Left, 0)));
}

int64_t TSFXStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Position;
  if (Origin == soFromCurrent)
    Position = TFileStream::Seek(Offset, soFromCurrent);
  else
    Position = TFileStream::Seek(Offset + (Origin == soFromBeginning ? FPayload.Start : FPayload.End), soFromBeginning);
  return Position < 0 ? Position : Position - FPayload.Start;  // -1 stays the failure it is
}
