#include "Sfxstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Bytes.h"
#include "Exception.h"
#include "RealFilesTest.h"
#include "Streams.h"

namespace {

using TBytes = std::vector<uint8_t>;

// A minimal PE image: DOS header, PE header at 0x80, a PE32+ optional header
// of 0xF0 bytes with 16 data directories (none set) and one table entry per
// (pointer, size) pair, in the order given.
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
  Put16(B, PeOffset + 24, 0x20B);
  Put32(B, PeOffset + 24 + 108, 16);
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

size_t PeHeaderOffset(const TBytes& Image) { return Get32(Image, 60); }

// Where the security entry of the data directory lies, for PE32 and PE32+.
size_t SecurityEntry(const TBytes& Image) {
  const size_t Optional = PeHeaderOffset(Image) + 24;
  return Optional + (Get16(Image, Optional) == 0x20B ? 112 : 96) + 4 * 8;
}

// The image with its security entry set to {Offset, Size}.
TBytes WithSecurityEntry(TBytes Image, uint32_t Offset, uint32_t Size) {
  Put32(Image, SecurityEntry(Image), Offset);
  Put32(Image, SecurityEntry(Image) + 4, Size);
  return Image;
}

TAppendedData Appended(const TBytes& File) {
  return FindAppendedData(
      [&](int64_t Offset, void* Buffer, size_t Count) {
        if (Offset < 0 || static_cast<uint64_t>(Offset) + Count > File.size()) return false;
        std::memcpy(Buffer, File.data() + Offset, Count);
        return true;
      },
      int64_t(File.size()));
}

// An image of 0x600 bytes in a file of 0x1000: what lies between them is
// appended data up to a certificate table that starts inside the file and
// after the image, and to the end of the file otherwise.
TEST(FindAppendedData, EndsWhereAPlausibleCertificateTableBegins) {
  const TBytes Image = CraftImage({{0x400, 0x200}}, 0x1000);
  TBytes Pe32 = Image;  // its directory starts 16 bytes earlier
  Put16(Pe32, 0x80 + 24, 0x10B);
  Put32(Pe32, 0x80 + 24 + 92, 16);
  Pe32 = WithSecurityEntry(Pe32, 0xF00, 0x100);
  TBytes FewDirectories = WithSecurityEntry(Image, 0xF00, 0x100);
  Put32(FewDirectories, 0x80 + 24 + 108, 4);
  // The section table moves up to where the entry would be.
  TBytes ShortOptionalHeader = WithSecurityEntry(Image, 0xF00, 0x100);
  Put16(ShortOptionalHeader, 0x80 + 20, 112 + 4 * 8);
  std::copy_n(&Image[0x80 + 24 + 0xF0], 40, &ShortOptionalHeader[0x80 + 24 + 112 + 4 * 8]);
  TBytes NotAnImage = WithSecurityEntry(Image, 0xF00, 0x100);
  NotAnImage[0x81] = 'X';

  const struct {
    const char* Name;
    TBytes File;
    int64_t Start, End;
  } Cases[] = {
      {"unsigned", Image, 0x600, 0x1000},
      {"signed, PE32+", WithSecurityEntry(Image, 0xF00, 0x100), 0x600, 0xF00},
      {"signed, PE32", Pe32, 0x600, 0xF00},
      {"a table right after the image: nothing appended", WithSecurityEntry(Image, 0x600, 0xA00), 0x600, 0x600},
      {"a table cut short still ends the data", WithSecurityEntry(Image, 0xF00, 0x7FFFFFFF), 0x600, 0xF00},
      {"an empty table is none", WithSecurityEntry(Image, 0xF00, 0), 0x600, 0x1000},
      {"damaged: past the end of the file", WithSecurityEntry(Image, 0x1001, 0x10), 0x600, 0x1000},
      {"damaged: far past the end", WithSecurityEntry(Image, 0xFFFFFFFF, 0xFFFFFFFF), 0x600, 0x1000},
      {"damaged: inside the image", WithSecurityEntry(Image, 0x100, 0x10), 0x600, 0x1000},
      {"the image does not count the entry", FewDirectories, 0x600, 0x1000},
      {"the optional header ends before the entry", ShortOptionalHeader, 0x600, 0x1000},
      {"no executable image: the whole file", NotAnImage, 0, 0x1000},
      {"an image longer than its file", WithSecurityEntry(CraftImage({{0x400, 0x2000}}, 0x1000), 0xF00, 0x100), 0x1000,
       0x1000},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TAppendedData Data = Appended(Case.File);
    EXPECT_EQ(Data.Start, Case.Start);
    EXPECT_EQ(Data.End, Case.End);
  }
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

// The image followed by Payload, zeros up to the next multiple of 8 and a
// certificate table, with its security entry pointing there, as a signing
// tool leaves a self-extracting installer.
TBytes Signed(TBytes Image, const TBytes& Payload) {
  Image.insert(Image.end(), Payload.begin(), Payload.end());
  Image.resize((Image.size() + 7) / 8 * 8);
  const size_t Table = Image.size();
  for (int I = 0; I < 100; ++I) Image.insert(Image.end(), {'C', 'E', 'R', 'T'});
  return WithSecurityEntry(std::move(Image), uint32_t(Table), 400);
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

class SFXStreamTest : public RealFilesTest {
protected:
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

TEST_F(SFXStreamTest, ASignedExecutableEndsItsPayloadAtTheCertificateTable) {
  const TBytes File = Signed(Image, Payload);
  TBytes Padded = Payload;
  Padded.resize(File.size() - 400 - Image.size());
  TSFXStream Stream(WriteFile(File));

  EXPECT_EQ(Stream.PayloadOffset(), int64_t(Image.size()));
  EXPECT_EQ(Stream.PayloadEnd(), int64_t(File.size() - 400));
  EXPECT_EQ(Stream.Size(), int64_t(Padded.size()));
  EXPECT_EQ(ReadAll(Stream, Stream.Size()), Padded);
  EXPECT_TRUE(ReadAll(Stream, 1).empty()) << "the certificate table is no payload";
  EXPECT_EQ(Stream.Seek(-3, soFromEnd), int64_t(Padded.size()) - 3);
  EXPECT_EQ(ReadAll(Stream, 3), TBytes(Padded.end() - 3, Padded.end()));
  Stream.SetPosition(2);
  EXPECT_EQ(ReadAll(Stream, 100), TBytes(Padded.begin() + 2, Padded.end()));
}

TEST_F(SFXStreamTest, ADamagedSecurityEntryNeverLeadsOutsideTheFile) {
  TBytes File = Image;
  File.insert(File.end(), Payload.begin(), Payload.end());
  for (uint32_t Offset : {uint32_t(File.size() + 1), 0xFFFFFFF0u, 0x10u}) {
    SCOPED_TRACE(Offset);
    TSFXStream Stream(WriteFile(WithSecurityEntry(File, Offset, 0x100)));
    EXPECT_EQ(Stream.PayloadEnd(), int64_t(File.size()));
    EXPECT_EQ(Stream.Size(), int64_t(Payload.size()));
    EXPECT_EQ(ReadAll(Stream, 1000), Payload);
    EXPECT_EQ(Stream.Seek(5000, soFromBeginning), 5000);
    EXPECT_TRUE(ReadAll(Stream, 10).empty());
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

TEST_F(SFXStreamTest, AMissingFileRaisesTheOpenError) { EXPECT_THROW(TSFXStream(PathOf("missing.exe")), EFOpenError); }

}  // namespace
