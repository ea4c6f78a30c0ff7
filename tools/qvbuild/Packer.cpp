#include "Packer.h"

#include <filesystem>
#include <system_error>

#include "Files.h"

namespace {

int64_t Padded(int64_t Size) { return (Size + 15) / 16 * 16; }

// The kinds the pack library is asked for.
std::string TooLarge(const std::string& At) {
  return "the data pack would pass 2 GB, the most one pack holds, at " + At +
         ": use layout = \"disks\" with a disk_size of at most 2147483647 bytes";
}

int KindOf(TMethod Method) { return Method == mtQuorrel ? ckQuorrel : Method == mtBrenvik ? ckBrenvik : ckNon; }

}  // namespace

struct TPackWriter::TTrial {
  std::string Path;
  TOxPack Pack;
  int64_t Stored = 0;
  ~TTrial() {
    Pack.EndPack();
    std::error_code Ignored;
    std::filesystem::remove(PathFromUtf8(Path), Ignored);
  }
};

TPackWriter::TPackWriter(const std::string& Path, const std::string& Stage, TPackProgress& Progress)
    : FPath(Path), FStage(Stage), FProgress(Progress) {
  FPack.SetReadOnly(false);
  FPack.OnProgress = [this](TComponent*) { FProgress.Update(FPack.Progress()); };
  if (!FPack.NewPack(Path)) throw EQvError("cannot create " + Path);
}

TPackWriter::~TPackWriter() { FPack.OnProgress = nullptr; }

int64_t TPackWriter::SizeWith(int64_t Stored) const {
  return OxHeaderSize + FDataSize + Padded(Stored) + int64_t(OxTable3Size) * (FCount + 1) + 2;
}

std::string TPackWriter::StagedSource(const TPackItem& Item) {
  TFileTime Time;
  if (GetFileLastWriteTime(Item.Source, Time) && Time == Item.Time) return Item.Source;
  // The entry takes its time from the file it is made from: a copy of the
  // source carries the time the entry must have.
  const std::string Copy = FStage + "staged.tmp";
  std::error_code Error;
  std::filesystem::remove(PathFromUtf8(Copy), Error);  // mingw's copy_file does not overwrite
  std::filesystem::copy_file(PathFromUtf8(Item.Source), PathFromUtf8(Copy), Error);
  if (Error) throw EQvError("cannot copy " + Item.Shown + " to " + Copy + ": " + Error.message());
  SetFileTime(Copy, Item.Time);
  return Copy;
}

void TPackWriter::AddFile(const TPackItem& Item, const std::string& Source, int Kind) {
  if (!FPack.AddFile(Item.Name, Source, Kind, true)) {
    const std::string& Why = FPack.LastError();
    throw EQvError("cannot add " + Item.Shown + " to " + FPath + (Why.empty() ? "" : ": " + Why));
  }
}

std::unique_ptr<TPackWriter::TTrial> TPackWriter::Trial(const TPackItem& Item, int Kind) {
  auto Result = std::make_unique<TTrial>();
  Result->Path = FStage + "trial" + std::to_string(++FTrials) + ".pak";
  Result->Pack.SetReadOnly(false);
  Result->Pack.OnProgress = [this, &Result = *Result](TComponent*) { FProgress.Update(Result.Pack.Progress()); };
  if (!Result->Pack.NewPack(Result->Path)) throw EQvError("cannot create " + Result->Path);
  if (!Result->Pack.AddFile(Item.Name, StagedSource(Item), Kind, true)) {
    const std::string& Why = Result->Pack.LastError();
    throw EQvError("cannot compress " + Item.Shown + (Why.empty() ? "" : ": " + Why));
  }
  TOxFileTable3 Record;
  Result->Pack.GetRecord(0, Record);
  Result->Stored = Record.DSize;
  Result->Pack.OnProgress = nullptr;
  if (!Result->Pack.EndPack()) throw EQvError("cannot write " + Result->Path);
  Result->Pack.SetReadOnly(true);
  if (!Result->Pack.LoadPack(Result->Path)) throw EQvError("cannot read " + Result->Path);
  return Result;
}

bool TPackWriter::Add(const TPackItem& Item, int64_t Limit) {
  FProgress.Start(Item.Shown);
  const int64_t Size = int64_t(std::filesystem::file_size(PathFromUtf8(Item.Source)));
  std::unique_ptr<TTrial> Chosen;
  if (Item.Method == mtAuto) {
    // The smallest of the three; a tie goes to the one that decodes faster.
    for (int Kind : {ckQuorrel, ckBrenvik}) {
      std::unique_ptr<TTrial> Next = Trial(Item, Kind);
      if (!Chosen || Next->Stored < Chosen->Stored) Chosen = std::move(Next);
    }
  } else if (SizeWith(Size) > Limit && Item.Method != mtStore) {
    // Compression never stores more than the file: only when the file as it
    // is would not fit does the exact stored size matter.
    Chosen = Trial(Item, KindOf(Item.Method));
  }
  const int64_t Stored = Chosen ? Chosen->Stored : Size;
  if (SizeWith(Stored) > Limit) return false;
  if (Chosen) {
    if (!FPack.AddPack(Item.Name, &Chosen->Pack, Item.Name))
      throw EQvError("cannot add " + Item.Shown + " to " + FPath);
  } else {
    AddFile(Item, StagedSource(Item), KindOf(Item.Method));
  }
  TOxFileTable3 Record;
  FPack.GetRecord(FCount, Record);
  FDataSize += Padded(Record.DSize);
  ++FCount;
  return true;
}

void TPackWriter::Finish() {
  FProgress.Start("finish " + Utf8FromPath(PathFromUtf8(FPath).filename()));
  if (!FPack.EndPack()) throw EQvError("cannot write " + FPath);
}

std::vector<std::string> WriteDataPacks(const std::vector<TPackItem>& Items, TLayout Layout, int64_t FirstDisk,
                                        int64_t DiskSize, const std::string& Folder, const std::string& Stage,
                                        TPackProgress& Progress) {
  if (Layout == lySelfExtract) {
    // Stored files take exactly their size: a sum past the limit fails now,
    // before gigabytes are written.
    int64_t Stored = OxHeaderSize + 2 + int64_t(OxTable3Size) * int64_t(Items.size());
    for (const TPackItem& Item : Items)
      if (Item.Method == mtStore) Stored += Padded(int64_t(std::filesystem::file_size(PathFromUtf8(Item.Source))));
    if (Stored > MaxPackSize) throw EQvError(TooLarge("the files stored with method \"store\""));
  }
  std::vector<std::string> Packs;
  const auto Name = [&](int Disk) {
    if (Layout == lySelfExtract) return Folder + "Data.pak";
    const std::string Number = std::to_string(Disk);
    std::filesystem::create_directories(PathFromUtf8(Folder + "disk" + Number));
    return Folder + "disk" + Number + "/Data" + Number + ".pak";
  };
  const auto Limit = [&](int Disk) { return Layout == lySelfExtract ? MaxPackSize : Disk == 1 ? FirstDisk : DiskSize; };
  int Disk = 1;
  Packs.push_back(Name(Disk));
  auto Pack = std::make_unique<TPackWriter>(Packs.back(), Stage, Progress);
  for (const TPackItem& Item : Items) {
    if (Pack->Add(Item, Limit(Disk))) continue;
    if (Layout == lySelfExtract) throw EQvError(TooLarge(Item.Shown));
    Pack->Finish();
    Packs.push_back(Name(++Disk));
    Pack = std::make_unique<TPackWriter>(Packs.back(), Stage, Progress);
    if (!Pack->Add(Item, Limit(Disk)))
      throw EQvError(Item.Shown + " does not fit on an empty disk of " + std::to_string(DiskSize) +
                     " bytes, even compressed: make install.disk_size larger");
  }
  Pack->Finish();
  return Packs;
}
