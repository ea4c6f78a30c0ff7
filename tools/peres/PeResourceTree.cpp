/*
 * Turns the resource directory tree of a PE image into nested nodes, edits those nodes, and lays
 * them out again as section bytes. ReadResourceTree hands the bytes from the tree's start to a
 * TTreeReader, which recurses through the directories and checks each offset before it reads
 * there. SetResourceNode then changes the nodes in memory, and BuildResourceSection first measures
 * the tree and then writes it. Reading, editing and lookup share one notion of a same id, in which
 * case is ignored for A-Z alone.
 */
#include "PeResourceTree.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

constexpr size_t DirectoryHeaderSize = 16;
constexpr size_t DirectoryEntrySize = 8;
constexpr size_t DataEntrySize = 16;
// In an entry's name: the offset of a name string; in its target: the offset
// of a directory (else of a data entry).
constexpr uint32_t HighBit = 0x80000000;
// Resource offsets are 31 bits: the high bit above tells their kind.
constexpr uint64_t OffsetLimit = HighBit;
// Data start on 8 bytes, which every resource kind is content with.
constexpr uint64_t DataAlignment = 8;

// Other letters stay as they are, so an accented letter and its capital count as different.
char16_t UpperAscii(char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - u'a' + u'A') : C; }

// The order Windows searches a directory in: names first, compared by their
// upper-case code units, then numbers.
bool ResourceIdBefore(const TPeResourceId& A, const TPeResourceId& B) {
  const bool AIsName = !A.Name.empty(), BIsName = !B.Name.empty();
  if (AIsName != BIsName) return AIsName;
  if (!AIsName) return A.Id < B.Id;
  // Folding matters for the order too: "ab" goes before "B" here, although the plain code unit of
  // 'a' is greater than that of 'B'. A name that is the start of a longer one goes first.
  return std::lexicographical_compare(A.Name.begin(), A.Name.end(), B.Name.begin(), B.Name.end(),
                                      [](char16_t X, char16_t Y) { return UpperAscii(X) < UpperAscii(Y); });
}

// Level must be 0 to 3; it is not checked here.
const char* LevelNoun(int Level) {
  static const char* const Nouns[] = {"root", "type", "name", "language"};
  return Nouns[Level];
}

// Reads a tree from its section, refusing what Windows could not look up
// unambiguously and anything that could make it loop or grow without bound.
class TTreeReader {
 public:
  // Keeps views and a reference, so the image and the headers must outlive the reader. The sets
  // and sums below build up over a whole tree, so a reader serves for one tree.
  TTreeReader(std::span<const uint8_t> Image, const TPeHeaders& Headers, std::span<const uint8_t> Section)
      : FImage(Image), FHeaders(Headers), FSection(Section) {}

  bool ReadDirectory(uint64_t Offset, int Level, TPeResourceNode& Node);

  std::string Error;

 private:
  bool Fail(const std::string& Message) {
    Error = "the resource tree is damaged: " + Message;
    return false;
  }
  // Subtracts instead of adding, so that a huge Size cannot wrap around. With a section of 100
  // bytes, offset 96 and size 8 fail because only 4 bytes remain.
  bool Fits(uint64_t Offset, uint64_t Size) const {
    return Offset <= FSection.size() && Size <= FSection.size() - Offset;
  }
  bool ReadId(uint32_t Field, int Level, TPeResourceId& Id);
  bool ReadData(uint32_t Offset, TPeResourceNode& Leaf);
  bool CheckUnique(const std::vector<TPeResourceNode>& Children, int Level);

  std::span<const uint8_t> FImage;
  const TPeHeaders& FHeaders;
  std::span<const uint8_t> FSection;
  std::set<uint64_t> FDirectoriesSeen;
  std::set<uint64_t> FDataEntriesSeen;
  // What names and data add up to: more than the image holds means entries
  // share bytes, which could make a small file expand without bound.
  uint64_t FNameBytes = 0;
  uint64_t FDataBytes = 0;
};

// Level is that of Node itself, 0 for the root, and its entries belong to Level + 1. Recursion
// ends at the names, whose entries must lead to data. After a failure Node may be partly filled.
bool TTreeReader::ReadDirectory(uint64_t Offset, int Level, TPeResourceNode& Node) {
  // Recorded before descending and never removed, so this refuses two parents sharing one
  // directory as well as a true loop.
  if (!FDirectoriesSeen.insert(Offset).second) return Fail("a directory is reached twice (a loop)");
  if (!Fits(Offset, DirectoryHeaderSize)) return Fail("a directory lies outside the resource section");
  const std::span<const uint8_t> S = FSection;
  Node.Fields = {PeGet32(S, Offset), PeGet32(S, Offset + 4), PeGet16(S, Offset + 8), PeGet16(S, Offset + 10)};
  const uint64_t Count = uint64_t{PeGet16(S, Offset + 12)} + PeGet16(S, Offset + 14);
  // Checked before the resize, so a false count cannot claim more entries than the section has
  // bytes for. Three entries need 16 + 3 * 8 = 40 bytes.
  if (!Fits(Offset + DirectoryHeaderSize, Count * DirectoryEntrySize))
    return Fail("a directory's entries lie outside the resource section");
  Node.Children.resize(Count);
  for (uint64_t I = 0; I < Count; ++I) {
    const uint64_t Entry = Offset + DirectoryHeaderSize + I * DirectoryEntrySize;
    const uint32_t Target = PeGet32(S, Entry + 4);
    // The reference holds during the recursion because Children got its full size beforehand.
    TPeResourceNode& Child = Node.Children[I];
    if (!ReadId(PeGet32(S, Entry), Level + 1, Child.Id)) return false;
    const bool IsDirectory = (Target & HighBit) != 0;
    if (Level + 1 == PeLanguageLevel) {
      if (IsDirectory) return Fail("it is deeper than type, name and language");
      if (!ReadData(Target, Child)) return false;
    } else {
      if (!IsDirectory)
        return Fail("data stands where a directory of " + std::string(LevelNoun(Level + 1)) + "s belongs");
      if (!ReadDirectory(Target & ~HighBit, Level + 1, Child)) return false;
    }
  }
  return CheckUnique(Node.Children, Level + 1);
}

// Level is that of the entry being read, not of the directory that holds it.
bool TTreeReader::ReadId(uint32_t Field, int Level, TPeResourceId& Id) {
  if ((Field & HighBit) == 0) {
    // The field has 32 bits but an id has 16: cut short, 65546 would pass for type 10.
    if (Field > 0xFFFF) return Fail("a resource number passes 65535");
    Id.Id = static_cast<uint16_t>(Field);
    return true;
  }
  if (Level == PeLanguageLevel) return Fail("a language has a name instead of a number");
  const uint64_t Offset = Field & ~HighBit;
  if (!Fits(Offset, 2)) return Fail("a name lies outside the resource section");
  const uint16_t Length = PeGet16(FSection, Offset);
  // An empty Name marks a number in TPeResourceId, so this entry would turn into number 0.
  if (Length == 0) return Fail("a resource name is empty");
  if (!Fits(Offset + 2, uint64_t{Length} * 2)) return Fail("a name lies outside the resource section");
  FNameBytes += 2 + uint64_t{Length} * 2;
  if (FNameBytes > FImage.size()) return Fail("its names overlap");
  Id.Name.resize(Length);
  for (uint16_t I = 0; I < Length; ++I) Id.Name[I] = static_cast<char16_t>(PeGet16(FSection, Offset + 2 + I * 2));
  return true;
}

// Offset counts from the start of the tree, but the address inside the entry counts from the start
// of the image in memory. The data may therefore lie in another section and are looked up through
// the whole image.
bool TTreeReader::ReadData(uint32_t Offset, TPeResourceNode& Leaf) {
  if (!FDataEntriesSeen.insert(Offset).second) return Fail("two languages share one data entry");
  if (!Fits(Offset, DataEntrySize)) return Fail("a data entry lies outside the resource section");
  const uint32_t Rva = PeGet32(FSection, Offset);
  const uint32_t Size = PeGet32(FSection, Offset + 4);
  FDataBytes += Size;
  // Tested before the copy below, so the copies of all leaves together stay within the image's
  // size.
  if (FDataBytes > FImage.size()) return Fail("its resources' data overlap");
  // An empty resource has no bytes to find: its offset may well be the end
  // of its section, where the writer puts the last one.
  std::span<const uint8_t> Data;
  if (Size != 0 && !PeMapRva(FImage, FHeaders, Rva, Size, Data))
    return Fail("a resource's data lie outside the image's sections");
  Leaf.CodePage = PeGet32(FSection, Offset + 8);
  Leaf.Data.assign(Data.begin(), Data.end());
  return true;
}

// Sorting brings equal ids side by side, so comparing neighbours is enough; "Icon" and "ICON" are
// twins. Pointers are sorted, which leaves the children in the order they were read.
bool TTreeReader::CheckUnique(const std::vector<TPeResourceNode>& Children, int Level) {
  std::vector<const TPeResourceId*> Ids;
  for (const TPeResourceNode& Child : Children) Ids.push_back(&Child.Id);
  std::sort(Ids.begin(), Ids.end(), [](auto* A, auto* B) { return ResourceIdBefore(*A, *B); });
  const auto Twin =
      std::adjacent_find(Ids.begin(), Ids.end(), [](auto* A, auto* B) { return PeSameResourceId(*A, *B); });
  if (Twin != Ids.end()) return Fail("two entries for one " + std::string(LevelNoun(Level)));
  return true;
}

// The returned reference points into Parent.Children and is lost when another child is added to
// the same parent.
TPeResourceNode& FindOrAddChild(TPeResourceNode& Parent, const TPeResourceId& Id) {
  for (TPeResourceNode& Child : Parent.Children)
    if (PeSameResourceId(Child.Id, Id)) {
      // Takes over the new spelling. The place stays right, since the order ignores case as well.
      Child.Id = Id;
      return Child;
    }
  // Finds the first child that must come after Id, or the end. Adding 7 to "A", 5, 9 puts it
  // before 9.
  const auto Place = std::find_if(Parent.Children.begin(), Parent.Children.end(),
                                  [&](const TPeResourceNode& Child) { return ResourceIdBefore(Id, Child.Id); });
  TPeResourceNode Child;
  Child.Id = Id;
  return *Parent.Children.insert(Place, std::move(Child));
}

// 13 aligned to 8 gives 20 / 8 * 8 = 16, and 16 stays 16. Alignment must not be 0.
uint64_t AlignUp(uint64_t Value, uint64_t Alignment) { return (Value + Alignment - 1) / Alignment * Alignment; }

// A length word plus two bytes for each code unit. The measuring and the writing of the strings
// both rely on this size.
uint64_t NameBytes(const TPeResourceId& Id) { return Id.Name.empty() ? 0 : 2 + 2 * uint64_t{Id.Name.size()}; }

}  // namespace

// A name never equals a number, so the name "10" and the number 10 are two resources.
bool PeSameResourceId(const TPeResourceId& A, const TPeResourceId& B) {
  if (A.Name.empty() != B.Name.empty()) return false;
  if (A.Name.empty()) return A.Id == B.Id;
  return std::equal(A.Name.begin(), A.Name.end(), B.Name.begin(), B.Name.end(),
                    [](char16_t X, char16_t Y) { return UpperAscii(X) == UpperAscii(Y); });
}

bool ReadResourceTree(std::span<const uint8_t> Image, const TPeHeaders& Headers, TPeResourceNode& Root,
                      std::string& Error) {
  Root = {};
  const TPeDirectory Directory = PeDirectory(Image, Headers, PeDirectoryResource);
  if (Directory.Address == 0) return true;
  std::span<const uint8_t> Section;
  // The span starts at the root directory, which is why reading begins at offset 0.
  if (!PeMapToSectionEnd(Image, Headers, Directory.Address, Section)) {
    Error = "the resource tree is damaged: it lies outside the image's sections";
    return false;
  }
  TTreeReader Reader(Image, Headers, Section);
  if (Reader.ReadDirectory(0, 0, Root)) return true;
  Error = Reader.Error;
  return false;
}

// The pointer holds only as long as Node's children are not changed.
const TPeResourceNode* FindResourceChild(const TPeResourceNode& Node, const TPeResourceId& Id) {
  for (const TPeResourceNode& Child : Node.Children)
    if (PeSameResourceId(Child.Id, Id)) return &Child;
  return nullptr;
}

void SetResourceNode(TPeResourceNode& Root, const TPeResourceId& Type, const TPeResourceId& Name, uint16_t Language,
                     std::span<const uint8_t> Data) {
  // The inner calls run first: type, name, then language, each made when absent. Each reference is
  // used before its parent's list can change again.
  TPeResourceNode& Leaf = FindOrAddChild(FindOrAddChild(FindOrAddChild(Root, Type), Name), TPeResourceId{Language, {}});
  Leaf.CodePage = 0;
  Leaf.Data.assign(Data.begin(), Data.end());
}

// Offsets are all fixed before the first byte is written, because a directory points forward to
// things that come later. On failure Section is left as it was.
bool BuildResourceSection(const TPeResourceNode& Root, uint32_t Rva, std::vector<uint8_t>& Section,
                          std::string& Error) {
  // The layout: every directory breadth first (the root, the types, the
  // names), the data entries, the name strings, then the data.
  std::vector<const TPeResourceNode*> Directories{&Root};
  std::vector<const TPeResourceNode*> Leaves;
  size_t FirstNameDirectory = 0;
  for (int Level = 1, Start = 0; Level <= PeLanguageLevel; ++Level) {
    // Taken before the loop because Directories grows while it is walked. One type with two names
    // gives root, type, name, name, and FirstNameDirectory becomes 2.
    const size_t End = Directories.size();
    if (Level == PeLanguageLevel) FirstNameDirectory = Start;
    for (size_t I = Start; I < End; ++I)
      for (const TPeResourceNode& Child : Directories[I]->Children)
        (Level == PeLanguageLevel ? Leaves : Directories).push_back(&Child);
    Start = static_cast<int>(End);
  }

  std::vector<uint64_t> DirectoryOffsets;
  uint64_t Offset = 0;
  uint64_t StringBytes = 0;
  for (const TPeResourceNode* Directory : Directories) {
    DirectoryOffsets.push_back(Offset);
    Offset += DirectoryHeaderSize + Directory->Children.size() * DirectoryEntrySize;
    for (const TPeResourceNode& Child : Directory->Children) StringBytes += NameBytes(Child.Id);
  }
  const uint64_t DataEntriesStart = Offset;
  uint64_t NextString = DataEntriesStart + Leaves.size() * DataEntrySize;
  std::vector<uint64_t> DataOffsets;
  // For one numbered type, the name "PACKDATA" and one language, the three directories take 24
  // bytes each. The data entry starts at 72, the name at 88, and its 18 bytes end at 106, so the
  // data start at 112.
  Offset = AlignUp(NextString + StringBytes, DataAlignment);
  for (const TPeResourceNode* Leaf : Leaves) {
    DataOffsets.push_back(Offset);
    Offset = AlignUp(Offset + Leaf->Data.size(), DataAlignment);
  }
  // From 2 GiB on, an offset would run into the high bit that tells its kind. The second test
  // keeps the addresses in the data entries within 32 bits.
  if (Offset >= OffsetLimit || Rva + Offset > UINT32_MAX) {
    Error = "the resources would pass the 2 GiB a resource section can hold";
    return false;
  }

  // The zeros also serve as padding and as the last field of each data entry, which is not written
  // below.
  Section.assign(Offset, 0);
  const auto Put16 = [&](uint64_t At, uint16_t Value) { PePut16(Section, At, Value); };
  const auto Put32 = [&](uint64_t At, uint64_t Value) { PePut32(Section, At, static_cast<uint32_t>(Value)); };
  // Starts at 1 because the root is nobody's child. Children are met here in the same order in
  // which they were collected, so counting up finds each one's directory or leaf.
  size_t NextDirectory = 1, NextLeaf = 0;
  for (size_t I = 0; I < Directories.size(); ++I) {
    const TPeResourceNode& Directory = *Directories[I];
    const uint64_t At = DirectoryOffsets[I];
    Put32(At, Directory.Fields.Characteristics);
    Put32(At + 4, Directory.Fields.TimeDateStamp);
    Put16(At + 8, Directory.Fields.MajorVersion);
    Put16(At + 10, Directory.Fields.MinorVersion);
    const auto Named = std::count_if(Directory.Children.begin(), Directory.Children.end(),
                                     [](const TPeResourceNode& Child) { return !Child.Id.Name.empty(); });
    Put16(At + 12, static_cast<uint16_t>(Named));
    Put16(At + 14, static_cast<uint16_t>(Directory.Children.size() - Named));
    uint64_t Entry = At + DirectoryHeaderSize;
    for (const TPeResourceNode& Child : Directory.Children) {
      if (Child.Id.Name.empty()) {
        Put32(Entry, Child.Id.Id);
      } else {
        Put32(Entry, HighBit | NextString);
        Put16(NextString, static_cast<uint16_t>(Child.Id.Name.size()));
        for (size_t C = 0; C < Child.Id.Name.size(); ++C) Put16(NextString + 2 + 2 * C, Child.Id.Name[C]);
        NextString += NameBytes(Child.Id);
      }
      // Name directories come last in the list, and their entries lead to data entries, without
      // the high bit.
      if (I >= FirstNameDirectory)
        Put32(Entry + 4, DataEntriesStart + NextLeaf++ * DataEntrySize);
      else
        Put32(Entry + 4, HighBit | DirectoryOffsets[NextDirectory++]);
      Entry += DirectoryEntrySize;
    }
  }
  for (size_t I = 0; I < Leaves.size(); ++I) {
    const uint64_t At = DataEntriesStart + I * DataEntrySize;
    // An address in memory, unlike the other offsets: at Rva 0x5000, data at offset 112 get
    // 0x5070.
    Put32(At, Rva + DataOffsets[I]);
    Put32(At + 4, Leaves[I]->Data.size());
    Put32(At + 8, Leaves[I]->CodePage);
    std::copy(Leaves[I]->Data.begin(), Leaves[I]->Data.end(), Section.begin() + DataOffsets[I]);
  }
  return true;
}
