#include "EncodeAhead.h"

#include <filesystem>
#include <system_error>

#include "Files.h"
#include "Oxpack.h"

namespace {

// Source bytes of the files started and not yet written, at most (unless
// it is one file alone): their encoded bytes wait in memory or in temporary
// files until the writer takes them.
constexpr int64_t AheadBytes = int64_t{512} << 20;
// Files started and not yet written, per worker.
constexpr size_t AheadPerWorker = 4;

int KindOf(TMethod Method) { return Method == mtQuorrel ? ckQuorrel : Method == mtBrenvik ? ckBrenvik : ckNon; }

std::unique_ptr<TOxEncodedFile> Opened(const TPackItem& Item) {
  auto File = std::make_unique<TOxEncodedFile>();
  File->Open(Item.Source);
  File->SetTime(Item.Time);
  return File;
}

// The file as its method stores it; a compressed file that does not get
// smaller is stored.
std::unique_ptr<TOxEncodedFile> Encoded(const TPackItem& Item, TOxEntryEncoder& Encoder) {
  std::unique_ptr<TOxEncodedFile> File = Opened(Item);
  if (Item.Method != mtAuto) {
    Encoder.Encode(*File, KindOf(Item.Method), true, OxMemoryEncodeLimit);
    return File;
  }
  // The smallest of the three; a tie goes to the one that decodes faster.
  Encoder.Encode(*File, ckQuorrel, true, OxMemoryEncodeLimit);
  std::unique_ptr<TOxEncodedFile> Other = Opened(Item);
  Encoder.Encode(*Other, ckBrenvik, true, OxMemoryEncodeLimit);
  return Other->StoredSize() < File->StoredSize() ? std::move(Other) : std::move(File);
}

}  // namespace

int BuildWorkers(int Requested) {
  if (Requested > 0) return Requested;
  const unsigned Cores = std::thread::hardware_concurrency();
  return Cores > 0 ? int(Cores) : 1;
}

TEncodeAhead::TEncodeAhead(const std::vector<TPackItem>& Items, int Workers)
    : FItems(Items), FSlots(Items.size()), FWindow(AheadPerWorker * size_t(Workers)) {
  for (size_t I = 0; I < Items.size(); ++I) {
    std::error_code Error;  // a file that cannot be read fails when it is opened
    const auto Size = std::filesystem::file_size(PathFromUtf8(Items[I].Source), Error);
    FSlots[I].Size = Error ? 0 : int64_t(Size);
  }
  for (int I = 0; I < Workers; ++I) FWorkers.emplace_back([this] { Work(); });
}

TEncodeAhead::~TEncodeAhead() {
  {
    std::lock_guard<std::mutex> Lock(FLock);
    FStopping = true;
  }
  FRoom.notify_all();
  for (std::thread& Worker : FWorkers) Worker.join();
}

bool TEncodeAhead::MayStart() const {
  const size_t Started = FNext - FTaken;
  if (Started == 0) return true;
  return Started < FWindow && FAheadBytes + FSlots[FNext].Size <= AheadBytes;
}

void TEncodeAhead::Work() {
  TOxEntryEncoder Encoder;
  for (;;) {
    size_t Index = 0;
    {
      std::unique_lock<std::mutex> Lock(FLock);
      FRoom.wait(Lock, [this] { return FStopping || FNext == FItems.size() || MayStart(); });
      if (FStopping || FNext == FItems.size()) return;
      Index = FNext++;
      FAheadBytes += FSlots[Index].Size;
      // One worker wakes per file taken; it passes the turn on while the
      // window has room, so the others do not all wake for one place.
      if (FNext < FItems.size() && MayStart()) FRoom.notify_one();
    }
    std::unique_ptr<TOxEncodedFile> File;
    std::exception_ptr Error;
    try {
      File = Encoded(FItems[Index], Encoder);
    } catch (...) {
      Error = std::current_exception();
    }
    bool Wanted = false;
    {
      std::lock_guard<std::mutex> Lock(FLock);
      FSlots[Index].File = std::move(File);
      FSlots[Index].Error = Error;
      FSlots[Index].Done = true;
      Wanted = Index == FTaken;
    }
    if (Wanted) FDone.notify_one();  // the writer waits for this one
  }
}

std::unique_ptr<TOxEncodedFile> TEncodeAhead::Take(size_t Index) {
  TSlot& Slot = FSlots[Index];
  std::unique_lock<std::mutex> Lock(FLock);
  FDone.wait(Lock, [&] { return Slot.Done; });
  FTaken = Index + 1;
  FAheadBytes -= Slot.Size;
  std::unique_ptr<TOxEncodedFile> File = std::move(Slot.File);
  const std::exception_ptr Error = Slot.Error;
  Lock.unlock();
  FRoom.notify_one();
  if (Error) {
    try {
      std::rethrow_exception(Error);
    } catch (const std::exception& E) {
      throw EQvError("cannot pack " + FItems[Index].Shown + ": " + E.what());
    }
  }
  return File;
}
