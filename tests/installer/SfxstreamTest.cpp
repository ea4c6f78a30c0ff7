#include "Sfxstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Bytes.h"
#include "Exception.h"
#include "Streams.h"
#include "TestFolder.h"
#ifndef _WIN32
#include "sim/Sim.h"
#endif

namespace {

using TBytes = std::vector<uint8_t>;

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

// A file the Windows build produced (this test program, stripped), or on
// Linux a crafted image of two sections, with nothing appended.
TBytes BaseImage() {
#ifdef OX_TEST_PROGRAM
  TMemoryStream Program;
  Program.LoadFromFile(OX_TEST_PROGRAM);
  return TBytes(Program.Memory(), Program.Memory() + Program.Size());
#else
  return CraftImage({{0x400, 0x200}, {0x600, 0x400}}, 0xA00);
#endif
}

// The same image with its section table in reverse order.
TBytes WithSectionsReversed(TBytes Image) {
  const size_t Pe = Image[60] | Image[61] << 8 | Image[62] << 16 | size_t(Image[63]) << 24;
  const size_t Count = Image[Pe + 6] | Image[Pe + 7] << 8;
  const size_t Table = Pe + 24 + (Image[Pe + 20] | Image[Pe + 21] << 8);
  for (size_t I = 0, J = Count - 1; I < J; ++I, --J)
    std::swap_ranges(&Image[Table + 40 * I], &Image[Table + 40 * I + 40], &Image[Table + 40 * J]);
  return Image;
}

// Real files in a test folder: on Windows directly, on Linux through the
// simulated drive C, which keeps its files in that folder.
class SFXStreamTest : public testing::Test {
protected:
#ifdef _WIN32
  std::string PathOf(const std::string& Name) const { return Folder / Name; }
#else
  void SetUp() override { sim::Reset(Folder.Path()); }
  std::string PathOf(const std::string& Name) const { return "C:\\" + Name; }
#endif

  std::string WriteFile(const TBytes& Bytes) {
    const std::string Name = PathOf("file" + std::to_string(FCount++));
    TFileStream File(Name, fmCreate);
    File.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    return Name;
  }
  static TBytes ReadAll(TStream& Stream, int64_t Count) {
    TBytes Bytes(size_t(Count) + 16);
    Bytes.resize(size_t(Stream.Read(Bytes.data(), int64_t(Bytes.size()))));
    return Bytes;
  }

  const TBytes Image = BaseImage();
  const TBytes Payload = {'O', 'X', 'P', 'A', 'C', 'K', 0, 1, 2, 0xFF, '\r', '\n'};
  TTestFolder Folder;
  int FCount = 0;
};

TEST_F(SFXStreamTest, AnExecutableWithNothingAppendedIsEmpty) {
  TSFXStream Stream(WriteFile(Image));
  EXPECT_EQ(Stream.PayloadOffset(), int64_t(Image.size()));
  EXPECT_EQ(Stream.Size(), 0);
  EXPECT_EQ(Stream.Position(), 0);
  EXPECT_TRUE(ReadAll(Stream, 1).empty());
}

TEST_F(SFXStreamTest, ExposesExactlyTheAppendedBytes) {
  for (const TBytes& Base : {Image, WithSectionsReversed(Image)}) {
    TBytes File = Base;
    File.insert(File.end(), Payload.begin(), Payload.end());
    TSFXStream Stream(WriteFile(File));

    EXPECT_EQ(Stream.Size(), int64_t(Payload.size()));
    EXPECT_EQ(Stream.Position(), 0);
    EXPECT_EQ(ReadAll(Stream, Stream.Size()), Payload);
    EXPECT_EQ(Stream.Seek(0, soFromEnd), int64_t(Payload.size()));
    EXPECT_TRUE(ReadAll(Stream, 1).empty());
    EXPECT_EQ(Stream.Seek(0, soFromBeginning), 0);
    EXPECT_EQ(ReadAll(Stream, Stream.Size()), Payload);
    EXPECT_EQ(Stream.Seek(-3, soFromCurrent), int64_t(Payload.size()) - 3);
    EXPECT_EQ(ReadAll(Stream, 3), TBytes(Payload.end() - 3, Payload.end()));
    // What the base stream builds on Seek sees the payload alone too.
    Stream.SetPosition(6);
    TBytes Tail(Payload.size() - 6);
    Stream.ReadBuffer(Tail.data(), int64_t(Tail.size()));
    EXPECT_EQ(Tail, TBytes(Payload.begin() + 6, Payload.end()));
  }
}

TEST_F(SFXStreamTest, AFileThatIsNoExecutableIsExposedWhole) {
  TBytes NoMark = Image;
  NoMark[24] = 0;
  TBytes NoSignature = Image;
  const size_t Pe = Image[60] | Image[61] << 8;
  NoSignature[Pe + 1] = 'X';
  const TBytes Text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'e', 'x', 'e'};
  for (const TBytes& File : {NoMark, NoSignature, Text}) {
    TSFXStream Stream(WriteFile(File));
    EXPECT_EQ(Stream.PayloadOffset(), 0);
    EXPECT_EQ(Stream.Size(), int64_t(File.size()));
    EXPECT_EQ(ReadAll(Stream, Stream.Size()), File);
  }
}

TEST_F(SFXStreamTest, AnImageLongerThanItsFileHasNothingAppended) {
  TBytes Cut(Image.begin(), Image.end() - 1);
  TSFXStream Stream(WriteFile(Cut));
  EXPECT_EQ(Stream.Size(), 0);
}

TEST_F(SFXStreamTest, AMissingFileRaisesTheOpenError) {
  EXPECT_THROW(TSFXStream(PathOf("missing.exe")), EFOpenError);
}

}  // namespace
