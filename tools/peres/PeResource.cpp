/*
 * Lists, reads and writes the resources of a PE executable held in memory, and works out where its
 * image ends in the file. Each resource call parses the headers and then the whole resource tree,
 * whose levels are type, name and language. Writing changes one node of that tree, builds a
 * complete new section from it and puts that over the old section or after the last one. The new
 * section's address has to be settled before it is built, and the header fields and the checksum
 * are written last.
 */
#include "PeResource.h"

#include <algorithm>
#include <cstring>

#include "PeImage.h"
#include "PeResourceTree.h"

namespace {

// Below a page, a section's file offset and address must be equal, which a
// section appended after the others cannot promise in general.
constexpr uint32_t PageSize = 4096;
constexpr uint32_t SectionCharacteristics = 0x40000040;  // initialised data, readable
// All 8 bytes are set, because the name is compared and copied as a whole, zeros included.
constexpr char ResourceSectionName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
constexpr size_t NameLengthLimit = 0xFFFF;  // a name's length is 16 bits
const char* const ImageTooLarge = "the executable would pass the 4 GiB an image can hold";

// Alignment must not be zero. 0x1234 aligned to 0x200 gives 0x1400; a value already aligned stays
// as it is.
uint64_t AlignUp(uint64_t Value, uint64_t Alignment) { return (Value + Alignment - 1) / Alignment * Alignment; }

// A power of two shares no bit with the number below it: 0x1000 & 0xFFF is 0, while 0x1800 &
// 0x17FF leaves 0x1000.
bool IsPowerOfTwo(uint32_t Value) { return Value != 0 && (Value & (Value - 1)) == 0; }

// A name for messages: names are ASCII in practice, and a message needs
// no more.
std::string Printable(const std::u16string& Name) {
  std::string Text;
  // Works on UTF-16 units, so a character outside the basic plane becomes two question marks.
  for (char16_t C : Name) Text += C >= 0x20 && C < 0x7F ? static_cast<char>(C) : '?';
  return Text;
}

// For the calls that only read. PeSetResource runs the two steps itself, with CheckCanChange
// between them.
bool ReadImage(std::span<const uint8_t> Image, TPeHeaders& Headers, TPeResourceNode& Root, std::string& Error) {
  return ReadPeHeaders(Image, Headers, Error) && ReadResourceTree(Image, Headers, Root, Error);
}

bool CheckName(const std::u16string& Name, std::string& Error) {
  // An empty name has to be refused because lookups mark a numeric id by an empty name: {0, Name}
  // would then mean the number 0.
  if (Name.empty())
    Error = "a resource name cannot be empty";
  else if (Name.size() > NameLengthLimit)
    Error = "a resource name cannot be longer than 65535 characters";
  else
    return true;
  return false;
}

// The image is one the writer may change: unsigned, nothing after its last
// section to lose, and laid out as the writer can extend it.
bool CheckCanChange(std::span<const uint8_t> Image, const TPeHeaders& Headers, std::string& Error) {
  // Once this passes, the file ends exactly where the furthest raw data end, both alignments are
  // nonzero powers of two as AlignUp needs, and the resource entry of the data directory exists to
  // be written. An image with too few directory entries for a certificate reads as {0, 0} and so
  // as unsigned.
  const TPeDirectory Certificate = PeDirectory(Image, Headers, PeDirectoryCertificate);
  const uint64_t RawEnd = PeRawDataEnd(Headers);
  if (Certificate.Address != 0 || Certificate.Size != 0)
    Error = "the executable is signed and its signature would break: write the resource first, then sign";
  else if (RawEnd > Image.size())
    Error = "the executable is cut short: its sections reach past the end of the file";
  else if (RawEnd < Image.size())
    Error =
        "data follow the executable's last section (an appended pack or a symbol table): "
        "give the plain, stripped executable";
  else if (Headers.DirectoryCount <= PeDirectoryResource)
    Error = "the executable's header has no entry for resources";
  else if (!IsPowerOfTwo(Headers.FileAlignment) || !IsPowerOfTwo(Headers.SectionAlignment) ||
           Headers.SectionAlignment < Headers.FileAlignment)
    Error = "the executable's section alignment is invalid";
  else if (Headers.SectionAlignment < PageSize)
    Error = "executables whose sections are aligned below 4096 bytes are not supported";
  else
    return true;
  return false;
}

bool HasRoomForSectionHeader(std::span<const uint8_t> Image, const TPeHeaders& Headers) {
  const uint64_t Start = Headers.SectionTableEnd();
  const uint64_t End = Start + PeSectionHeaderSize;
  // The new header must stay within the declared header size as well as the file. The loop below
  // also turns down an image whose raw data start before the end of the new header.
  if (End > Headers.SizeOfHeaders || End > Image.size()) return false;
  for (const TPeSection& S : Headers.Sections)
    if (S.SizeOfRawData != 0 && S.PointerToRawData < End) return false;
  // Linkers may keep a bound import table there: only zeros are free room.
  return std::all_of(Image.begin() + Start, Image.begin() + End, [](uint8_t B) { return B == 0; });
}

// The tree may be rewritten where it is: it starts the section ".rsrc",
// which is the last one both in the file and in memory, and no other
// section's raw data reach into it (they would be cut off with it).
bool CanRewriteInPlace(std::span<const uint8_t> Image, const TPeHeaders& Headers) {
  const TPeDirectory Resources = PeDirectory(Image, Headers, PeDirectoryResource);
  // The empty test guards the call to back() below.
  if (Headers.Sections.empty() || Resources.Address == 0) return false;
  const TPeSection& Last = Headers.Sections.back();
  // A common layout that fails here has another section, such as ".reloc", after ".rsrc". The new
  // tree then gets a section of its own, and the old one stays in the file with the directory no
  // longer pointing to it.
  if (Resources.Address != Last.VirtualAddress || std::memcmp(Last.Name, ResourceSectionName, 8) != 0 ||
      Last.SizeOfRawData == 0 || uint64_t{Last.PointerToRawData} + Last.SizeOfRawData != PeRawDataEnd(Headers))
    return false;
  return std::all_of(Headers.Sections.begin(), Headers.Sections.end() - 1, [&](const TPeSection& S) {
    return S.VirtualAddress + PeMemorySize(S) <= Last.VirtualAddress &&
           (S.SizeOfRawData == 0 || uint64_t{S.PointerToRawData} + S.SizeOfRawData <= Last.PointerToRawData);
  });
}

// Where the new resource section goes: over the old one, or after every
// other section.
struct TPlacement {
  // When false, PeSetResource also writes the name and flags of a new section header and raises
  // the section count.
  bool InPlace = false;
  uint32_t Address = 0;     // in memory
  uint32_t RawOffset = 0;   // in the file
  size_t HeaderOffset = 0;  // of its entry in the section table
  // Zero for an appended section; PeSetResource takes it off the initialised data total.
  uint32_t OldRawSize = 0;  // of the section it replaces
};

bool PlaceSection(std::span<const uint8_t> Image, const TPeHeaders& Headers, TPlacement& Place, std::string& Error) {
  if (CanRewriteInPlace(Image, Headers)) {
    const TPeSection& Last = Headers.Sections.back();
    Place = {true, Last.VirtualAddress, Last.PointerToRawData, Last.HeaderOffset, Last.SizeOfRawData};
    return true;
  }
  if (!HasRoomForSectionHeader(Image, Headers)) {
    Error = "the executable's headers have no room for another section";
    return false;
  }
  // Starts at the headers, which take up memory too. The furthest end counts, whatever the order
  // of the sections in the table.
  uint64_t MemoryEnd = Headers.SizeOfHeaders;
  for (const TPeSection& S : Headers.Sections) MemoryEnd = std::max(MemoryEnd, S.VirtualAddress + PeMemorySize(S));
  // A furthest end of 0x4234 with an alignment of 0x1000 puts the new section at 0x5000.
  const uint64_t Address = AlignUp(MemoryEnd, Headers.SectionAlignment);
  const uint64_t RawOffset = AlignUp(Image.size(), Headers.FileAlignment);
  if (Address > UINT32_MAX || RawOffset > UINT32_MAX) {
    Error = ImageTooLarge;
    return false;
  }
  // The new header goes right after the table, on the bytes that HasRoomForSectionHeader found to
  // be zeros.
  Place = {false, static_cast<uint32_t>(Address), static_cast<uint32_t>(RawOffset), Headers.SectionTableEnd(), 0};
  return true;
}

}  // namespace

bool PeGetExtent(std::span<const uint8_t> Headers, uint64_t FileSize, TPeExtent& Extent, std::string& Error) {
  // Headers may be just the start of the file, as long as it holds the section table; that is why
  // FileSize comes separately. Extent is set only on success.
  TPeHeaders H;
  if (!ReadPeHeaders(Headers, H, Error)) return false;
  const uint64_t ImageEnd = PeRawDataEnd(H);
  if (ImageEnd > FileSize) {
    Error = "the file is cut short: its image needs " + std::to_string(ImageEnd) + " bytes, the file has " +
            std::to_string(FileSize);
    return false;
  }
  const TPeDirectory Certificate = PeDirectory(Headers, H, PeDirectoryCertificate);
  // The certificate's address is a file offset, not an RVA, so it can be compared with ImageEnd
  // directly. {0, 0} means no certificate and passes.
  if ((Certificate.Address != 0 || Certificate.Size != 0) &&
      (Certificate.Address < ImageEnd || uint64_t{Certificate.Address} + Certificate.Size > FileSize)) {
    Error = "the certificate table lies outside the file or inside its image";
    return false;
  }
  Extent = {ImageEnd, Certificate.Address, Certificate.Size};
  return true;
}

bool PeListResources(std::span<const uint8_t> Image, std::vector<TPeResource>& Resources, std::string& Error) {
  TPeHeaders Headers;
  TPeResourceNode Root;
  if (!ReadImage(Image, Headers, Root, Error)) return false;
  // Cleared only after the image was read, so a failure leaves the caller's list alone.
  Resources.clear();
  for (const TPeResourceNode& Type : Root.Children)
    for (const TPeResourceNode& Name : Type.Children)
      for (const TPeResourceNode& Language : Name.Children)
        Resources.push_back({Type.Id, Name.Id, Language.Id.Id, Language.CodePage, Language.Data});
  return true;
}

bool PeGetResource(std::span<const uint8_t> Image, uint16_t Type, const std::u16string& Name, uint16_t Language,
                   std::vector<uint8_t>& Data, std::string& Error) {
  TPeHeaders Headers;
  TPeResourceNode Root;
  if (!CheckName(Name, Error) || !ReadImage(Image, Headers, Root, Error)) return false;
  // Walks down one level at a time: the type and the language are looked up by number, the name by
  // its text. A miss at any level leaves Node null, which skips the remaining lookups.
  const TPeResourceNode* Node = FindResourceChild(Root, {Type, {}});
  if (Node != nullptr) Node = FindResourceChild(*Node, {0, Name});
  if (Node != nullptr) Node = FindResourceChild(*Node, {Language, {}});
  if (Node == nullptr) {
    Error = "the executable has no resource " + Printable(Name) + " of type " + std::to_string(Type) +
            " and language " + std::to_string(Language);
    return false;
  }
  Data = Node->Data;
  return true;
}

bool PeSetResource(std::span<const uint8_t> Image, uint16_t Type, const std::u16string& Name, uint16_t Language,
                   std::span<const uint8_t> Data, std::vector<uint8_t>& Out, std::string& Error) {
  TPeHeaders H;
  TPeResourceNode Root;
  TPlacement Place;
  std::vector<uint8_t> Section;
  // The order matters: CheckCanChange has to accept the alignments before PlaceSection divides by
  // them. Every failure in this function returns before Out is first touched.
  if (!CheckName(Name, Error) || !ReadPeHeaders(Image, H, Error) || !CheckCanChange(Image, H, Error) ||
      !ReadResourceTree(Image, H, Root, Error) || !PlaceSection(Image, H, Place, Error))
    return false;
  SetResourceNode(Root, {Type, {}}, {0, Name}, Language, Data);
  // Needs the final address because the data entries of a resource section hold RVAs, not offsets
  // within the section.
  if (!BuildResourceSection(Root, Place.Address, Section, Error)) return false;
  // A section of 0x1234 bytes at 0x5000, with alignments of 0x200 and 0x1000, takes 0x1400 bytes
  // in the file and makes the image end at 0x7000.
  const uint64_t RawSize = AlignUp(Section.size(), H.FileAlignment);
  const uint64_t ImageSize = AlignUp(uint64_t{Place.Address} + Section.size(), H.SectionAlignment);
  if (uint64_t{Place.RawOffset} + RawSize > UINT32_MAX || ImageSize > UINT32_MAX) {
    Error = ImageTooLarge;
    return false;
  }

  // In place the old section is dropped; else the new one follows the file,
  // padded to the file alignment.
  Out.assign(Image.begin(), Image.begin() + static_cast<ptrdiff_t>(Place.InPlace ? Place.RawOffset : Image.size()));
  // Pads an appended section's start; in place Out already has this length. Image must not be a
  // view of Out, which was overwritten above.
  Out.resize(Place.RawOffset, 0);
  Out.insert(Out.end(), Section.begin(), Section.end());
  Out.resize(Place.RawOffset + RawSize, 0);

  const size_t Header = Place.HeaderOffset;
  // The header fields not written here or below stay as they are: zeros in a new header, the old
  // values in place.
  if (!Place.InPlace) {
    std::memcpy(Out.data() + Header, ResourceSectionName, sizeof ResourceSectionName);
    PePut32(Out, Header + 36, SectionCharacteristics);
    PePut16(Out, H.FileHeaderOffset + 2, static_cast<uint16_t>(H.Sections.size() + 1));
  }
  // The memory size is the exact length, while the raw size below is the padded one.
  PePut32(Out, Header + 8, static_cast<uint32_t>(Section.size()));
  PePut32(Out, Header + 12, Place.Address);
  PePut32(Out, Header + 16, static_cast<uint32_t>(RawSize));
  PePut32(Out, Header + 20, Place.RawOffset);
  PePut32(Out, H.SizeOfImageOffset(), static_cast<uint32_t>(ImageSize));
  PePut32(Out, H.DirectoryEntryOffset(PeDirectoryResource), Place.Address);
  PePut32(Out, H.DirectoryEntryOffset(PeDirectoryResource) + 4, static_cast<uint32_t>(Section.size()));
  // The sum over initialised data sections: a damaged one is not made worse.
  const uint64_t Initialised =
      uint64_t{H.SizeOfInitializedData} - std::min(H.SizeOfInitializedData, Place.OldRawSize) + RawSize;
  // A sum of 0x3000 with 0x800 replaced by 0x1400 becomes 0x3C00. The min above stops the
  // subtraction at zero, and this one keeps the total within the 32-bit field.
  PePut32(Out, H.SizeOfInitializedDataOffset(), static_cast<uint32_t>(std::min<uint64_t>(Initialised, UINT32_MAX)));
  // Has to be the last write, since the sum covers the whole file. A zero checksum stays zero.
  if (H.CheckSum != 0) PePut32(Out, H.CheckSumOffset(), PeChecksum(Out, H.CheckSumOffset()));
  return true;
}

bool PeUpdateChecksum(std::span<uint8_t> File, std::string& Error) {
  TPeHeaders Headers;
  if (!ReadPeHeaders(File, Headers, Error)) return false;
  // The old value does not enter the sum, so a second run gives the same result. The sum takes in
  // all of File, with any data after the image.
  if (Headers.CheckSum != 0) PePut32(File, Headers.CheckSumOffset(), PeChecksum(File, Headers.CheckSumOffset()));
  return true;
}
