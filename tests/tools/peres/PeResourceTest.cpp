// The PE resource writer on executables made by the toolchain (and, in the
// Windows build, on our own Setup.exe), on images damaged on purpose, and
// under Wine through the system loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "PeImage.h"
#include "PeResource.h"
#include "PeResourceFuzz.h"
#include "TestFolder.h"

#ifdef _WIN32
#include <process.h>
#endif

namespace {

using TBytes = std::vector<uint8_t>;

TBytes ReadBytes(const std::string& Path) {
  std::ifstream In(std::filesystem::u8path(Path), std::ios::binary);
  EXPECT_TRUE(In.good()) << Path;
  return TBytes(std::istreambuf_iterator<char>(In), {});
}

// Bytes that no codec or layout shortcut could pass off as right.
TBytes Pattern(size_t Size, uint32_t Seed) {
  TBytes Bytes(Size);
  for (uint8_t& B : Bytes) {
    Seed = Seed * 1103515245u + 12345u;
    B = static_cast<uint8_t>(Seed >> 24);
  }
  return Bytes;
}

// Resource types the fixtures carry (Fixture.rc).
const std::vector<uint16_t> FixtureTypes = {3 /* icon */,        6 /* strings */,  10 /* raw data */,
                                            14 /* icon group */, 16 /* version */, 24 /* manifest */};

struct TFixture {
  const char* Name;
  const char* Path;
  std::vector<uint16_t> Types;  // of the resources it has
  bool InPlace;                 // the resource section is the last one, so it is rewritten where it is
  bool Runnable;                // a reader program that can run under Wine
  bool Small;                   // small enough to be damaged at every byte
};

// Made in the build by the mingw toolchain; in the Windows build the 64-bit
// ones are reader programs (Reader.cpp), too large to damage at every byte.
const TFixture Fixtures[] = {
    {"no resources", PERES_PLAIN, {}, false, PERES_RUNNABLE, !PERES_RUNNABLE},
    {"resources last", PERES_RICH, FixtureTypes, true, PERES_RUNNABLE, !PERES_RUNNABLE},
    {"relocations after the resources", PERES_RELOC, FixtureTypes, false, PERES_RUNNABLE, !PERES_RUNNABLE},
    {"PE32 with resources", PERES_PE32, FixtureTypes, true, false, true},
#ifdef PERES_SETUP
    {"Setup.exe", PERES_SETUP, {24}, false, false, false},
#endif
};

TBytes Set(const TBytes& Image, const std::u16string& Name, const TBytes& Data, uint16_t Language = 0) {
  TBytes Out;
  std::string Error;
  EXPECT_TRUE(PeSetResource(Image, PeTypeRcData, Name, Language, Data, Out, Error)) << Error;
  return Out;
}

std::vector<TPeResource> List(const TBytes& Image) {
  std::vector<TPeResource> Resources;
  std::string Error;
  EXPECT_TRUE(PeListResources(Image, Resources, Error)) << Error;
  return Resources;
}

TPeHeaders Headers(const TBytes& Image) {
  TPeHeaders H;
  std::string Error;
  EXPECT_TRUE(ReadPeHeaders(Image, H, Error)) << Error;
  return H;
}

bool HasType(const std::vector<TPeResource>& Resources, uint16_t Type) {
  return std::any_of(Resources.begin(), Resources.end(), [&](const TPeResource& R) { return R.Type.Id == Type; });
}

// Every byte of Out that differs from Image before the resource section is
// one of the header fields that describe it.
void ExpectOnlyResourceFieldsChanged(const TBytes& Image, const TBytes& Out) {
  const TPeHeaders Before = Headers(Image), After = Headers(Out);
  const TPeSection& Resources = After.Sections.back();
  std::vector<std::pair<size_t, size_t>> Allowed = {
      {After.FileHeaderOffset + 2, 2},  // the number of sections
      {After.SizeOfInitializedDataOffset(), 4},
      {After.SizeOfImageOffset(), 4},
      {After.CheckSumOffset(), 4},
      {After.DirectoryEntryOffset(PeDirectoryResource), 8},
      {Resources.HeaderOffset, PeSectionHeaderSize},
  };
  ASSERT_LE(Resources.PointerToRawData, Image.size());
  for (size_t I = 0; I < Resources.PointerToRawData; ++I) {
    if (Image[I] == Out[I]) continue;
    const bool Described = std::any_of(Allowed.begin(), Allowed.end(),
                                       [&](auto Field) { return I >= Field.first && I < Field.first + Field.second; });
    ASSERT_TRUE(Described) << "byte " << I << " changed";
  }
  EXPECT_EQ(After.Sections.size(), Before.Sections.size() + (Resources.HeaderOffset >= Before.SectionTableEnd()));
  EXPECT_EQ(Resources.PointerToRawData % After.FileAlignment, 0u);
  EXPECT_EQ(Resources.SizeOfRawData % After.FileAlignment, 0u);
  EXPECT_EQ(Resources.VirtualAddress % After.SectionAlignment, 0u);
  EXPECT_EQ(After.SizeOfImage % After.SectionAlignment, 0u);
  EXPECT_GE(After.SizeOfImage, Resources.VirtualAddress + Resources.VirtualSize);
}

TEST(PeResource, EveryFixtureKeepsItsResourcesAndReadsTheNewOneBack) {
  for (const TFixture& F : Fixtures) {
    SCOPED_TRACE(F.Name);
    const TBytes Image = ReadBytes(F.Path);
    const std::vector<TPeResource> Before = List(Image);
    EXPECT_EQ(Before.empty(), F.Types.empty());
    for (uint16_t Type : F.Types) EXPECT_TRUE(HasType(Before, Type)) << "type " << Type;

    const TBytes Pack = Pattern(300000, 7);
    const TBytes Out = Set(Image, u"PACKDATA", Pack);
    TBytes Back;
    std::string Error;
    ASSERT_TRUE(PeGetResource(Out, PeTypeRcData, u"packdata", 0, Back, Error)) << Error;
    EXPECT_TRUE(Back == Pack);

    std::vector<TPeResource> After = List(Out);
    const auto Written =
        std::find_if(After.begin(), After.end(), [](const TPeResource& R) { return R.Name.Name == u"PACKDATA"; });
    ASSERT_NE(Written, After.end());
    After.erase(Written);
    EXPECT_TRUE(After == Before) << "every other resource, byte for byte, in its order";

    EXPECT_EQ(Headers(Out).Sections.size(), Headers(Image).Sections.size() + (F.InPlace ? 0 : 1));
    ExpectOnlyResourceFieldsChanged(Image, Out);
    TPeExtent Extent;
    ASSERT_TRUE(PeGetExtent(Out, Out.size(), Extent, Error)) << Error;
    EXPECT_EQ(Extent.ImageEnd, Out.size());
  }
}

TEST(PeResource, TheResultDependsOnlyOnTheResourcesItEndsWith) {
  const TBytes Pack = Pattern(5000, 1);
  for (const TFixture& F : Fixtures) {
    SCOPED_TRACE(F.Name);
    const TBytes Image = ReadBytes(F.Path);
    const TBytes Once = Set(Image, u"PACKDATA", Pack);
    EXPECT_TRUE(Set(Image, u"PACKDATA", Pack) == Once) << "the same inputs, the same bytes";
    EXPECT_TRUE(Set(Once, u"PACKDATA", Pack) == Once) << "set twice";
    // Over a larger, a smaller and a differently spelt earlier one.
    EXPECT_TRUE(Set(Set(Image, u"PACKDATA", Pattern(70000, 2)), u"PACKDATA", Pack) == Once);
    EXPECT_TRUE(Set(Set(Image, u"PACKDATA", Pattern(3, 3)), u"PACKDATA", Pack) == Once);
    EXPECT_TRUE(Set(Set(Image, u"PackData", Pattern(3, 3)), u"PACKDATA", Pack) == Once);
  }
}

TEST(PeResource, NamesAndLanguagesKeepTheOrderWindowsSearchesIn) {
  TBytes Image = ReadBytes(PERES_RICH);
  for (const char16_t* Name : {u"ZEBRA", u"PACKDATA", u"AARDVARK", u"KEEPMEMORE"}) Image = Set(Image, Name, {1});
  Image = Set(Image, u"PACKDATA", {2}, 0x411);
  std::vector<std::u16string> Names;
  std::vector<uint16_t> PackLanguages;
  for (const TPeResource& R : List(Image)) {
    if (R.Type.Id != PeTypeRcData) continue;
    if (Names.empty() || Names.back() != R.Name.Name) Names.push_back(R.Name.Name);
    if (R.Name.Name == u"PACKDATA") PackLanguages.push_back(R.Language);
  }
  EXPECT_EQ(Names, (std::vector<std::u16string>{u"AARDVARK", u"KEEPME", u"KEEPMEMORE", u"PACKDATA", u"ZEBRA"}));
  EXPECT_EQ(PackLanguages, (std::vector<uint16_t>{0, 0x411}));
}

TEST(PeResource, TheChecksumIsTheLinkersAndAZeroOneStaysZero) {
  for (const TFixture& F : Fixtures) {
    SCOPED_TRACE(F.Name);
    const TBytes Image = ReadBytes(F.Path);
    ASSERT_NE(Headers(Image).CheckSum, 0u) << "the linker computes one";
    TBytes Copy = Image;
    std::string Error;
    ASSERT_TRUE(PeUpdateChecksum(Copy, Error)) << Error;
    EXPECT_TRUE(Copy == Image) << "the same sum as the linker's";

    TBytes Out = Set(Image, u"PACKDATA", Pattern(999, 4));
    const uint32_t Written = Headers(Out).CheckSum;
    Out.push_back(1);
    ASSERT_TRUE(PeUpdateChecksum(Out, Error)) << Error;
    EXPECT_NE(Headers(Out).CheckSum, Written) << "appended data count";

    TBytes Unsummed = Image;
    PePut32(Unsummed, Headers(Image).CheckSumOffset(), 0);
    EXPECT_EQ(Headers(Set(Unsummed, u"PACKDATA", {1})).CheckSum, 0u);
  }
}

TEST(PeResource, TheExtentEndsAtTheSectionsAndNamesTheCertificate) {
  const TBytes Image = ReadBytes(PERES_RELOC);
  TBytes File = Image;
  const TBytes Pack = Pattern(10000, 5);
  File.insert(File.end(), Pack.begin(), Pack.end());
  TPeExtent Extent;
  std::string Error;
  ASSERT_TRUE(PeGetExtent(std::span(File).first(4096), File.size(), Extent, Error)) << Error;
  EXPECT_EQ(Extent.ImageEnd, Image.size());
  EXPECT_EQ(Extent.CertificateSize, 0u);

  // A signature after the appended pack, as signing the finished installer makes it.
  const TPeHeaders H = Headers(Image);
  File.resize(File.size() + 600);
  PePut32(File, H.DirectoryEntryOffset(PeDirectoryCertificate), uint32_t(Image.size() + Pack.size()));
  PePut32(File, H.DirectoryEntryOffset(PeDirectoryCertificate) + 4, 600);
  ASSERT_TRUE(PeGetExtent(File, File.size(), Extent, Error)) << Error;
  EXPECT_EQ(Extent.ImageEnd, Image.size());
  EXPECT_EQ(Extent.CertificateOffset, Image.size() + Pack.size());
  EXPECT_EQ(Extent.CertificateSize, 600u);

  EXPECT_FALSE(PeGetExtent(File, File.size() - 1, Extent, Error)) << "the certificate passes the end";
  EXPECT_FALSE(PeGetExtent(Image, Image.size() - 1, Extent, Error)) << "the sections pass the end";
  EXPECT_NE(Error.find("cut short"), std::string::npos) << Error;
  EXPECT_FALSE(PeGetExtent(std::span(Image).first(200), Image.size(), Extent, Error)) << "headers cut short";
}

// A fixture's resource tree, for cases that damage it.
struct TTreeSpot {
  size_t Root;  // file offset of the root directory
  TPeHeaders H;
};

TTreeSpot TreeOf(const TBytes& Image) {
  TTreeSpot Spot{0, Headers(Image)};
  const uint32_t Rva = PeDirectory(Image, Spot.H, PeDirectoryResource).Address;
  std::span<const uint8_t> Mapped;
  EXPECT_TRUE(PeMapRva(Image, Spot.H, Rva, 16, Mapped));
  Spot.Root = size_t(Mapped.data() - Image.data());
  return Spot;
}

// The first entry of the directory an entry at EntryOffset points to.
size_t FirstEntryBelow(const TBytes& Image, const TTreeSpot& Spot, size_t EntryOffset) {
  return Spot.Root + (PeGet32(Image, EntryOffset + 4) & 0x7FFFFFFF) + 16;
}

TEST(PeResource, MalformedAndUnsuitableImagesAreRefusedWithAReason) {
  struct TCase {
    const char* What;
    const char* Fixture;
    std::function<void(TBytes&, const TTreeSpot&)> Damage;
    const char* Reason;  // a part of the message
  };
  const size_t FirstType = 16;  // the root's first entry
  const TCase Cases[] = {
      {"empty file", PERES_RICH, [](TBytes& I, auto&) { I.clear(); }, "no MZ header"},
      {"no PE signature", PERES_RICH, [](TBytes& I, auto&) { I[PeGet32(I, 60)] = 'X'; }, "no PE signature"},
      {"PE header past the end", PERES_RICH, [](TBytes& I, auto&) { PePut32(I, 60, 0x7FFFFFF0); }, "past the end"},
      {"cut inside the section table", PERES_RICH,
       [](TBytes& I, const TTreeSpot& S) { I.resize(S.H.SectionTableEnd() - 1); }, "section table is cut short"},
      {"cut inside the last section", PERES_RICH, [](TBytes& I, auto&) { I.resize(I.size() - 1); }, "cut short"},
      {"unknown optional header", PERES_RICH,
       [](TBytes& I, const TTreeSpot& S) { PePut16(I, S.H.OptionalHeaderOffset, 0x107); }, "neither a PE32"},
      {"tree outside every section", PERES_RICH,
       [](TBytes& I, const TTreeSpot& S) { PePut32(I, S.H.DirectoryEntryOffset(PeDirectoryResource), 0x7FFF0000); },
       "outside the image's sections"},
      {"a loop back to the root", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) { PePut32(I, S.Root + FirstType + 4, 0x80000000); }, "loop"},
      {"a name directory reached twice", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) {
         // The first type's first name entry points at its own type directory.
         PePut32(I, FirstEntryBelow(I, S, S.Root + FirstType) + 4, PeGet32(I, S.Root + FirstType + 4));
       },
       "loop"},
      {"a directory past the section", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) { PePut32(I, S.Root + FirstType + 4, 0x8FFFFFF0); },
       "outside the resource section"},
      {"more entries than the section holds", PERES_RICH,
       [](TBytes& I, const TTreeSpot& S) { PePut16(I, S.Root + 14, 0xFFFF); }, "entries lie outside"},
      {"a name past the section", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) { PePut32(I, S.Root + FirstType, 0xFFFFFFF0); }, "name lies outside"},
      {"a type number past 65535", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) { PePut32(I, S.Root + FirstType, 0x10003); }, "passes 65535"},
      {"two entries for one type", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) { PePut32(I, S.Root + FirstType + 8, PeGet32(I, S.Root + FirstType)); },
       "two entries for one type"},
      {"data where a directory belongs", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) { PePut32(I, S.Root + FirstType + 4, 0x10); }, "data stands where"},
      {"a tree one level too deep", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) {
         const size_t Language = FirstEntryBelow(I, S, FirstEntryBelow(I, S, S.Root + FirstType));
         PePut32(I, Language + 4, 0x80000000 | PeGet32(I, Language + 4));
       },
       "deeper"},
      {"data past the image", PERES_RICH,
       [&](TBytes& I, const TTreeSpot& S) {
         const size_t Language = FirstEntryBelow(I, S, FirstEntryBelow(I, S, S.Root + FirstType));
         PePut32(I, S.Root + PeGet32(I, Language + 4) + 4, 0x00FFFFFF);
       },
       "data overlap"},
      {"a signature", PERES_RICH,
       [](TBytes& I, const TTreeSpot& S) {
         PePut32(I, S.H.DirectoryEntryOffset(PeDirectoryCertificate), uint32_t(I.size()));
         PePut32(I, S.H.DirectoryEntryOffset(PeDirectoryCertificate) + 4, 8);
         I.resize(I.size() + 8);
       },
       "signed"},
      {"a pack appended", PERES_RICH, [](TBytes& I, auto&) { I.push_back(0); }, "data follow"},
      {"no room for a section header", PERES_RELOC,
       [](TBytes& I, const TTreeSpot& S) { I[S.H.SectionTableEnd() + 39] = 1; }, "no room"},
      {"sections aligned below a page", PERES_RELOC,
       [](TBytes& I, const TTreeSpot& S) { PePut32(I, S.H.OptionalHeaderOffset + 32, 0x200); }, "below 4096"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TBytes Image = ReadBytes(C.Fixture);
    const TTreeSpot Spot = TreeOf(Image);
    C.Damage(Image, Spot);
    TBytes Out;
    std::string Error;
    EXPECT_FALSE(PeSetResource(Image, PeTypeRcData, u"PACKDATA", 0, TBytes{1, 2}, Out, Error));
    EXPECT_NE(Error.find(C.Reason), std::string::npos) << Error;
    EXPECT_EQ(CheckPeResourcePromises(Image.data(), Image.size()), "");
  }
}

// Found by fuzz_pe_resource: when another section's raw data reached into the
// resource section, rewriting that section in place cut them off, and the
// image written was shorter than its own sections.
TEST(PeResource, ASectionReachingIntoTheResourceSection) {
  TBytes Image = ReadBytes(PERES_PE32);
  const TPeHeaders H = Headers(Image);
  ASSERT_GE(H.Sections.size(), 2u);
  const TPeSection& Resources = H.Sections.back();
  const TPeSection& Before = H.Sections[H.Sections.size() - 2];
  // The section before now ends inside the resource section.
  PePut32(Image, Before.HeaderOffset + 16, Resources.PointerToRawData - Before.PointerToRawData + 0x200);
  TBytes Out;
  std::string Error;
  ASSERT_TRUE(PeSetResource(Image, PeTypeRcData, u"PACKDATA", 0, TBytes{1, 2, 3}, Out, Error)) << Error;
  EXPECT_TRUE(std::equal(Image.begin() + Before.PointerToRawData, Image.end(), Out.begin() + Before.PointerToRawData))
      << "the bytes of both sections are kept";
  EXPECT_EQ(CheckPeResourcePromises(Image.data(), Image.size()), "");
}

// Found by fuzz_pe_resource: the data of an empty resource last in the tree
// begin at the end of the section, which the reader took for outside it, so
// the writer made images that neither it nor the builder could read back.
TEST(PeResource, AnEmptyResourceLastInTheTree) {
  for (const TFixture& F : Fixtures) {
    SCOPED_TRACE(F.Name);
    TBytes Out;
    std::string Error;
    ASSERT_TRUE(PeSetResource(ReadBytes(F.Path), 200, u"EMPTY", 0, {}, Out, Error)) << Error;
    TBytes Back = {1};
    ASSERT_TRUE(PeGetResource(Out, 200, u"EMPTY", 0, Back, Error)) << Error;
    EXPECT_TRUE(Back.empty());
    EXPECT_EQ(CheckPeResourcePromises(Out.data(), Out.size()), "");
  }
}

// bzip2's test in our terms: every byte of the headers and of the resource
// section damaged in turn, and every length the file could be cut to.
TEST(PeResource, DamagedImagesKeepEveryPromise) {
  for (const TFixture& F : Fixtures) {
    if (!F.Small) continue;
    SCOPED_TRACE(F.Name);
    const TBytes Image = ReadBytes(F.Path);
    const TPeHeaders H = Headers(Image);
    std::vector<size_t> Spots;
    for (size_t I = 0; I < H.SizeOfHeaders; ++I) Spots.push_back(I);
    const TPeDirectory Resources = PeDirectory(Image, H, PeDirectoryResource);
    std::span<const uint8_t> Section;
    if (Resources.Address != 0 && PeMapToSectionEnd(Image, H, Resources.Address, Section))
      for (size_t I = 0; I < Section.size(); ++I) Spots.push_back(size_t(Section.data() - Image.data()) + I);
    for (size_t Spot : Spots)
      for (uint8_t Mask : {0x01, 0x80, 0xFF}) {
        TBytes Damaged = Image;
        Damaged[Spot] ^= Mask;
        const std::string Broken = CheckPeResourcePromises(Damaged.data(), Damaged.size());
        ASSERT_EQ(Broken, "") << "byte " << Spot << " ^ " << int(Mask);
      }
    for (size_t Length = 0; Length <= Image.size(); Length += Length < H.SizeOfHeaders ? 1 : 61) {
      const TBytes Cut(Image.begin(), Image.begin() + Length);
      ASSERT_EQ(CheckPeResourcePromises(Cut.data(), Cut.size()), "") << "cut to " << Length;
    }
  }
}

#ifdef _WIN32
void WriteBytes(const std::string& Path, const TBytes& Bytes) {
  std::ofstream Out(std::filesystem::u8path(Path), std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  ASSERT_TRUE(Out.good()) << Path;
}

// Runs a rewritten reader, which copies its own resources, found by the
// loader, to files; its exit code.
int RunReader(const std::string& Exe, const std::vector<std::string>& Args) {
  std::vector<std::string> Quoted = {"\"" + Exe + "\""};
  for (const std::string& A : Args) Quoted.push_back("\"" + A + "\"");
  std::vector<const char*> Argv;
  for (const std::string& Q : Quoted) Argv.push_back(Q.c_str());
  Argv.push_back(nullptr);
  return int(_spawnv(_P_WAIT, Exe.c_str(), Argv.data()));
}

TEST(PeResourceWine, TheLoaderFindsEveryResourceWritten) {
  for (const TFixture& F : Fixtures) {
    if (!F.Runnable) continue;
    SCOPED_TRACE(F.Name);
    TTestFolder Folder;
    const TBytes Image = ReadBytes(F.Path);
    const bool HasKeepMe = !F.Types.empty();
    const TBytes Pack = Pattern(1 << 20, 6);
    // Several names, so the loader's search meets them in order; PACKDATA
    // written twice, the second time in place.
    TBytes Out = Set(Image, u"ZEBRA", {'z'});
    Out = Set(Out, u"PACKDATA", Pattern(10, 9));
    Out = Set(Set(Out, u"AARDVARK", {'a'}), u"PACKDATA", Pack);
    const std::string Exe = Folder / "reader.exe";
    WriteBytes(Exe, Out);

    std::vector<std::string> Args = {"PACKDATA", Folder / "pack", "AARDVARK", Folder / "a", "ZEBRA", Folder / "z"};
    if (HasKeepMe) Args.insert(Args.end(), {"KEEPME", Folder / "keep"});
    ASSERT_EQ(RunReader(Exe, Args), 0) << "the image runs and finds every name";
    EXPECT_TRUE(ReadBytes(Folder / "pack") == Pack);
    EXPECT_EQ(ReadBytes(Folder / "a"), TBytes{'a'});
    EXPECT_EQ(ReadBytes(Folder / "z"), TBytes{'z'});
    if (HasKeepMe) {
      TBytes Keep;
      std::string Error;
      ASSERT_TRUE(PeGetResource(Image, PeTypeRcData, u"KEEPME", 0, Keep, Error)) << Error;
      EXPECT_TRUE(ReadBytes(Folder / "keep") == Keep);
    }
    EXPECT_EQ(RunReader(Exe, {"MISSING", Folder / "m"}), 2) << "a name it does not have is not found";
  }
}
#endif

}  // namespace
