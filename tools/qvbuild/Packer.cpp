/*
 * Writes encoded files into packs while keeping each pack within a byte limit. TEncodeAhead
 * delivers the files in item order and TPackWriter adds them one by one, working out the finished
 * size before each. WritePack treats a refused file as an error, whereas WriteDataPacks, for
 * disks, closes the pack and offers the same file to the next one. A pack is complete only after
 * Finish.
 */
#include "Packer.h"

#include <filesystem>
#include <system_error>

#include "EncodeAhead.h"
#include "Files.h"

namespace {

// Rounds up to a multiple of 16: 0 stays 0, 1 and 16 give 16, 17 gives 32.
int64_t Padded(int64_t Size) { return (Size + 15) / 16 * 16; }

std::string TooLarge(const std::string& At) {
  return "the data pack would pass 2 GB, the most one pack holds, at " + At +
         ": use layout = \"disks\" with a disk_size of at most 2147483647 bytes";
}

}  // namespace

TPackWriter::TPackWriter(const std::string& Path, TPackProgress& Progress) : FPath(Path), FProgress(Progress) {
  FPack.SetReadOnly(false);
  FPack.OnProgress = [this](TComponent*) { FProgress.Update(FPack.Progress()); };
  if (!FPack.NewPack(Path)) throw EQvError("cannot create " + Path);
}

// The handler captures this, so it is removed before the members are destroyed.
TPackWriter::~TPackWriter() { FPack.OnProgress = nullptr; }

// With one 20-byte entry already added and 5 bytes to come, the data counts 32 + 16 = 48, plus the
// header, two table records and 2 bytes.
int64_t TPackWriter::SizeWith(int64_t Stored) const {
  return OxHeaderSize + FDataSize + Padded(Stored) + int64_t(OxTable3Size) * (FCount + 1) + 2;
}

bool TPackWriter::Add(const TPackItem& Item, TOxEncodedFile& File, int64_t Limit) {
  FProgress.Start(Item.Shown);
  // Checked before anything changes, so a refused file leaves the pack and its counters as they
  // were.
  if (SizeWith(File.StoredSize()) > Limit) return false;
  if (!FPack.AddEncoded(Item.Name, File)) throw EQvError("cannot add " + Item.Shown + " to " + FPath);
  FDataSize += Padded(File.StoredSize());
  ++FCount;
  return true;
}

void TPackWriter::Finish() {
  FProgress.Start("finish " + Utf8FromPath(PathFromUtf8(FPath).filename()));
  if (!FPack.EndPack()) throw EQvError("cannot write " + FPath);
}

void WritePack(const std::vector<TPackItem>& Items, const std::string& Path, int Workers, TPackProgress& Progress) {
  TEncodeAhead Ahead(Items, Workers);
  TPackWriter Pack(Path, Progress);
  for (size_t I = 0; I < Items.size(); ++I)
    if (!Pack.Add(Items[I], *Ahead.Take(I), MaxPackSize))
      throw EQvError("the pack " + Path + " would pass 2 GB at " + Items[I].Shown);
  Pack.Finish();
}

std::vector<std::string> WriteDataPacks(const std::vector<TPackItem>& Items, TLayout Layout, int64_t FirstDisk,
                                        int64_t DiskSize, const std::string& Folder, int Workers,
                                        TPackProgress& Progress) {
  if (Layout == lySelfExtract) {
    // Stored files take exactly their size: a sum past the limit fails now,
    // before gigabytes are written.
    int64_t Stored = OxHeaderSize + 2 + int64_t(OxTable3Size) * int64_t(Items.size());
    // Compressed sizes are not known yet, so such files count only their table record and the sum
    // is a lower bound.
    for (const TPackItem& Item : Items)
      if (Item.Method == mtStore) Stored += Padded(int64_t(std::filesystem::file_size(PathFromUtf8(Item.Source))));
    if (Stored > MaxPackSize) throw EQvError(TooLarge("the files stored with method \"store\""));
  }
  std::vector<std::string> Packs;
  // For disks this also creates the folder, which must exist before the pack is opened.
  const auto Name = [&](int Disk) {
    if (Layout == lySelfExtract) return Folder + "Data.pak";
    const std::string Number = std::to_string(Disk);
    std::filesystem::create_directories(PathFromUtf8(Folder + "disk" + Number));
    return Folder + "disk" + Number + "/Data" + Number + ".pak";
  };
  const auto Limit = [&](int Disk) { return Layout == lySelfExtract ? MaxPackSize : Disk == 1 ? FirstDisk : DiskSize; };
  TEncodeAhead Ahead(Items, Workers);
  int Disk = 1;
  Packs.push_back(Name(Disk));
  auto Pack = std::make_unique<TPackWriter>(Packs.back(), Progress);
  for (size_t I = 0; I < Items.size(); ++I) {
    const TPackItem& Item = Items[I];
    // Take gives out each index once, so the file is held here for a second try on the next disk.
    const std::unique_ptr<TOxEncodedFile> File = Ahead.Take(I);
    if (Pack->Add(Item, *File, Limit(Disk))) continue;
    if (Layout == lySelfExtract) throw EQvError(TooLarge(Item.Shown));
    // Items keep their order: once a disk is closed, a later, smaller file does not go back to
    // fill it.
    Pack->Finish();
    Packs.push_back(Name(++Disk));
    Pack = std::make_unique<TPackWriter>(Packs.back(), Progress);
    if (!Pack->Add(Item, *File, Limit(Disk)))
      throw EQvError(Item.Shown + " does not fit on an empty disk of " + std::to_string(DiskSize) +
                     " bytes, even compressed: make install.disk_size larger");
  }
  Pack->Finish();
  return Packs;
}
