#include "Sfxstream.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t DosHeaderSize = 64;
constexpr size_t PeHeaderSize = 24;  // signature and file header
constexpr size_t SectionHeaderSize = 40;

uint16_t Get16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }

uint32_t Get32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
         static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24;
}

}  // namespace

int64_t ExecutableImageEnd(const TReadExactly& ReadExactly) {
  uint8_t Dos[DosHeaderSize];
  if (!ReadExactly(0, Dos, sizeof Dos)) return 0;
  // Executables of the PE kind keep their relocation table offset at 64.
  if (Get16(Dos + 24) != 64) return 0;
  const int64_t PeOffset = Get32(Dos + 60);

  uint8_t Pe[PeHeaderSize];
  if (!ReadExactly(PeOffset, Pe, sizeof Pe)) return 0;
  if (Pe[0] != 'P' || Pe[1] != 'E' || Pe[2] != 0 || Pe[3] != 0) return 0;
  const uint16_t SectionCount = Get16(Pe + 6);
  if (SectionCount == 0) return 0;
  const int64_t TableOffset = PeOffset + PeHeaderSize + Get16(Pe + 20);

  std::vector<uint8_t> Table(SectionCount * SectionHeaderSize);
  if (!ReadExactly(TableOffset, Table.data(), Table.size())) return 0;
  // Sections need not be listed in file order: take the end lying furthest.
  int64_t End = 0;
  for (size_t I = 0; I < SectionCount; ++I) {
    const uint8_t* Section = Table.data() + I * SectionHeaderSize;
    End = std::max<int64_t>(End, int64_t{Get32(Section + 20)} + Get32(Section + 16));
  }
  return End;
}

TSFXStream::TSFXStream(const std::string& FileName) : TFileStream(FileName, fmOpenRead | fmShareDenyWrite) {
  // FPayloadOffset is still 0 here, so these seeks address the file itself.
  const int64_t ImageEnd = ExecutableImageEnd([this](int64_t Offset, void* Buffer, size_t Count) {
    if (Seek(Offset, soFromBeginning) != Offset) return false;
    return Read(Buffer, int64_t(Count)) == int64_t(Count);
  });
  // An image that claims more than the file holds has nothing appended.
  FPayloadOffset = std::max<int64_t>(0, std::min(ImageEnd, TFileStream::Seek(0, soFromEnd)));
  Seek(0, soFromBeginning);
}

int64_t TSFXStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Origin == soFromBeginning) Offset += FPayloadOffset;
  const int64_t Position = TFileStream::Seek(Offset, Origin);
  return Position < 0 ? Position : Position - FPayloadOffset;  // -1 stays the failure it is
}
