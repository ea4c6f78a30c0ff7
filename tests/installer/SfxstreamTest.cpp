#include "Sfxstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

void Put16(TBytes& B, size_t At, uint16_t V) {
  B[At] = static_cast<uint8_t>(V);
  B[At + 1] = static_cast<uint8_t>(V >> 8);
}

void Put32(TBytes& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[At + I] = static_cast<uint8_t>(V >> (8 * I));
}

// A minimal PE image: DOS header, PE header at 0x80, an optional header of
// 0xF0 bytes and one table entry per (pointer, size) pair, in the order given.
TBytes CraftImage(const std::vector<std::pair<uint32_t, uint32_t>>& Sections, size_t FileSize) {
  const size_t PeOffset = 0x80, OptionalSize = 0xF0;
  TBytes B(FileSize);
  B[0] = 'M';
  B[1] = 'Z';
  Put16(B, 24, 64);
  Put32(B, 60, PeOffset);
  std::memcpy(&B[PeOffset], "PE\0\0", 4);
  Put16(B, PeOffset + 6, static_cast<uint16_t>(Sections.size()));
  Put16(B, PeOffset + 20, OptionalSize);
  size_t Entry = PeOffset + 24 + OptionalSize;
  for (auto [Pointer, Size] : Sections) {
    Put32(B, Entry + 16, Size);
    Put32(B, Entry + 20, Pointer);
    Entry += 40;
  }
  return B;
}

int64_t ImageEnd(const TBytes& File) {
  return ExecutableImageEnd([&](int64_t Offset, void* Buffer, size_t Count) {
    if (Offset < 0 || static_cast<uint64_t>(Offset) + Count > File.size()) return false;
    std::memcpy(Buffer, File.data() + Offset, Count);
    return true;
  });
}

TEST(ExecutableImageEnd, IsTheFurthestEndOfRawData) {
  EXPECT_EQ(ImageEnd(CraftImage({{0x400, 0x200}, {0x600, 0x400}}, 0x1000)), 0xA00);
  // Listed out of file order: the first entry's data lies last.
  EXPECT_EQ(ImageEnd(CraftImage({{0x800, 0x300}, {0x400, 0x200}, {0x600, 0x100}}, 0x1000)), 0xB00);
  // A section without raw data ends at its pointer plus nothing.
  EXPECT_EQ(ImageEnd(CraftImage({{0x400, 0x200}, {0x900, 0}}, 0x1000)), 0x900);
}

TEST(ExecutableImageEnd, IsZeroForAnythingButAnExecutableImage) {
  const TBytes Good = CraftImage({{0x400, 0x200}}, 0x1000);
  ASSERT_EQ(ImageEnd(Good), 0x600);

  TBytes NoRelocationMark = Good;
  Put16(NoRelocationMark, 24, 0x40 + 1);
  TBytes NoSignature = Good;
  NoSignature[0x81] = 'X';
  TBytes NoSections = Good;
  Put16(NoSections, 0x80 + 6, 0);
  TBytes HeaderOutsideFile = Good;
  Put32(HeaderOutsideFile, 60, 0x7FFFFFF0);
  TBytes TableCutShort(Good.begin(), Good.begin() + 0x80 + 24 + 0xF0 + 20);
  const TBytes TooShort(Good.begin(), Good.begin() + 63);
  const TBytes Text = {'h', 'e', 'l', 'l', 'o'};

  const std::initializer_list<const TBytes*> NotImages = {
      &NoRelocationMark, &NoSignature, &NoSections, &HeaderOutsideFile, &TableCutShort, &TooShort, &Text};
  for (const TBytes* File : NotImages) {
    EXPECT_EQ(ImageEnd(*File), 0);
  }
}

TEST(ExecutableImageEnd, DoesNotOverflowOnHugeSectionFields) {
  EXPECT_EQ(ImageEnd(CraftImage({{0xFFFFFFFF, 0xFFFFFFFF}}, 0x1000)), 0x1FFFFFFFE);
}

}  // namespace
