// TOxPack's reading half: the component itself, opening and closing, entries
// by index and by name, handles, and the steps the writer shares with it.

#include "Oxpack.h"

#include <algorithm>
#include <cstring>

#include "Application.h"
#include "OxCodecs.h"
#include "OxPackInternal.h"

// ---------------------------------------------------------------------------
// Construction, properties

TOxPack::TOxPack(TComponent* AOwner) : TComponent(AOwner) {}

TOxPack::~TOxPack() {
  // A modified pack still gets its header, table and CRC here. The result is dropped, so a caller
  // who must know whether the pack was finished has to call EndPack first.
  if (Opened()) EndPack();
}

void TOxPack::SetReadOnly(bool Value) {
  // The flag is frozen while a pack is open, because LoadPack picked the file mode from it and the
  // writing calls test it.
  if (!Opened()) FReadOnly = Value;
}

void TOxPack::SetPackName(const std::string& Name) { OpenPack(Name); }

void TOxPack::SetFileName(const std::string& Name) { OpenFile(Name); }

void TOxPack::DoProgress(int Percent) {
  if (!OnProgress) return;
  FProgress = Percent;
  OnProgress(this);
}

void TOxPack::ShowCrcError() const { Application->MessageBox(OxCrcErrorText, OxCrcErrorCaption, mbOk | mbIconError); }

// ---------------------------------------------------------------------------
// Stream transfers: a stream's exception counts as nothing moved, so a copy
// goes on and only its result tells the failure.

bool TOxPack::StreamRead(TStream* Stream, void* Buffer, int Count) {
  try {
    FLastCount = int(Stream->Read(Buffer, Count));
  } catch (const std::exception&) {
    FLastCount = 0;
  }
  return FLastCount == Count;
}

bool TOxPack::StreamWrite(TStream* Stream, const void* Buffer, int Count) {
  try {
    FLastCount = int(Stream->Write(Buffer, Count));
  } catch (const std::exception&) {
    FLastCount = 0;
  }
  return FLastCount == Count;
}

// These three adapters give the codec its input, output and progress. The streams come from
// FReadStream and FWriteStream, which FileDecode sets before it starts the codec.
bool TOxPack::CallBackRead(unsigned char* Buffer, int Count) { return StreamRead(FReadStream, Buffer, Count); }

bool TOxPack::CallBackWrite(unsigned char* Buffer, int Count) { return StreamWrite(FWriteStream, Buffer, Count); }

void TOxPack::CallBackProgress(int Percent) { DoProgress(Percent); }

// ---------------------------------------------------------------------------
// Opening and closing

bool TOxPack::LoadPack(const std::string& Name) {
  // The old pack is finished and closed before the new one is tried, so a failed load leaves no
  // pack open.
  if (Opened()) EndPack();
  const uint16_t Mode = uint16_t((FReadOnly ? fmOpenRead : fmOpenReadWrite) | fmShareDenyWrite);
  std::unique_ptr<TFileStream> Stream;
  const bool Loaded = Guarded(false, [&] {
    Stream = std::make_unique<TFileStream>(Name, Mode);
    return LoadMain(*Stream);
  });
  if (!Loaded) return false;
  // Ownership passes to the component only after the whole load has succeeded; until then the
  // unique_ptr closes the file on each failing path.
  FStream = Stream.release();
  FPackName = Name;
  FExternalStream = false;
  return true;
}

bool TOxPack::LoadPackStream(TStream* Stream) {
  if (Opened()) EndPack();
  // A caller's stream is accepted for reading only. It stays the caller's: FExternalStream keeps
  // EndPack from deleting it, so it must outlive the open pack.
  if (!FReadOnly || !Stream) return false;
  if (!Guarded(false, [&] { return LoadMain(*Stream); })) return false;
  FStream = Stream;
  FPackName.clear();
  FExternalStream = true;
  return true;
}

// Position just past the table, where the pack CRC belongs. With DataSize 64 and two records it is
// 16 + 64 + 96 = 176. It assumes 48-byte records, so it does not fit a legacy pack as it lies on
// disk.
int64_t TOxPack::TableEnd() const {
  return OxHeaderSize + int64_t(FHeader.DataSize) + int64_t(OxTable3Size) * FHeader.FileNum;
}

// The name index and the overlap flags are derived from FTable, so they lose their validity with
// it and are rebuilt at the next query.
void TOxPack::DropTable() {
  FTable.clear();
  FNameIndexValid = false;
  FSharedValid = false;
}

// Reads and checks everything in local variables and sets the members only at the end. The
// previous table is dropped first, so after a failure the table is empty.
bool TOxPack::LoadMain(TStream& Stream) {
  DropTable();
  uint8_t Head[OxHeaderSize];
  Stream.Seek(0, soFromBeginning);
  if (!StreamRead(&Stream, Head, OxHeaderSize)) return false;
  TOxPackHeader Header = ReadHeader(Head);
  const int RecordSize = TableRecordSize(Header.Version);
  if (RecordSize == 0 || Header.DataSize < 0 || Header.FileNum < 0) return false;

  // A pack whose data area or table is cut short is refused, before any
  // table memory is asked for.
  const int64_t TablePos = OxHeaderSize + int64_t(Header.DataSize);
  const int64_t TableBytes = int64_t(RecordSize) * Header.FileNum;
  if (Stream.Size() < TablePos + TableBytes) return false;

  std::vector<TOxFileTable3> Table;
  if (Header.FileNum > 0) {
    std::vector<uint8_t> Raw(static_cast<size_t>(TableBytes));
    Stream.Seek(TablePos, soFromBeginning);
    if (!StreamRead(&Stream, Raw.data(), int(TableBytes))) return false;
    Table.resize(size_t(Header.FileNum));
    for (int I = 0; I < Header.FileNum; ++I)
      Table[size_t(I)] = ReadTableRecord(Raw.data() + int64_t(I) * RecordSize, Header.Version);
  }

  // Versions 0x0100 and 0x0200 carry no pack CRC.
  if (RecordSize == OxTable3Size && CrcMode == cmPackAll && !PackCrcMatches(Stream, TablePos + TableBytes)) {
    ShowCrcError();
    return false;
  }
  // In memory each loaded pack counts as 0x0301 with 48-byte records, which is the form FinishPack
  // writes. FDiskRecordSize remembers the size found on disk, so that VerifyPackCrc can tell a
  // legacy pack that has no CRC.
  Header.Version = OxVersionRewrite;
  FHeader = Header;
  FTable = std::move(Table);
  FDiskRecordSize = RecordSize;
  FModified = false;
  return true;
}

// Computes the CRC of the first Total bytes. Both users depend on the stream standing at Total
// afterwards: PackCrcMatches reads the stored CRC from there and FinishPack writes it there.
bool TOxPack::PackCrcPass(TStream& Stream, int64_t Total, uint16_t& Crc) {
  DoProgress(0);
  Stream.Seek(0, soFromBeginning);
  int64_t Done = 0;
  return FCrc.ChunkedCrc(
      Total, OxPackChunk,
      [&](uint8_t* Buffer, int N) {
        Done += N;
        DoProgress(OxPercent(Done, Total));
        return StreamRead(&Stream, Buffer, N);
      },
      Crc);
}

bool TOxPack::PackCrcMatches(TStream& Stream, int64_t Total) {
  uint16_t Crc = 0;
  uint8_t Stored[2];
  // The order matters: the two stored bytes are read from where the pass stopped, without a seek.
  // The low byte comes first.
  if (!PackCrcPass(Stream, Total, Crc) || !StreamRead(&Stream, Stored, 2)) return false;
  return Crc == uint16_t(Stored[0] | (Stored[1] << 8));
}

bool TOxPack::VerifyPackCrc() {
  // After a change the header, table and CRC on disk are out of date until FinishPack has run, so
  // there is nothing valid to compare with.
  if (!Opened() || FModified) return false;
  if (FDiskRecordSize != OxTable3Size) return true;
  return Guarded(false, [&] { return PackCrcMatches(*FStream, TableEnd()); });
}

// Finishes and releases the open pack; with none open it succeeds at once. FinishPack needs the
// table and the stream, so it must run before either is dropped. The pack is closed even when
// finishing fails, and then only the result tells.
bool TOxPack::EndPack() {
  if (!Opened()) return true;
  if (FFileStream) CloseFile();
  bool Finished = true;
  if (FModified) Finished = Guarded(false, [&] { return FinishPack(); });
  DropTable();
  FEncoder.reset();
  FEncoded.reset();
  if (!FExternalStream) delete FStream;
  FStream = nullptr;
  FPackName.clear();
  FModified = false;
  return Finished;
}

bool TOxPack::OpenPack(const std::string& Name) {
  // An empty name is a request to close, and it succeeds even when nothing was open.
  if (!Name.empty()) return LoadPack(Name);
  if (Opened()) EndPack();
  return true;
}

void TOxPack::ClosePack() {
  if (Opened()) EndPack();
}

bool TOxPack::OpenFile(const std::string& Name) {
  FFileStream.reset();
  // The name is set before the entry is loaded and cleared again on failure, so FFileName is never
  // left naming an entry that has no stream.
  FFileName = Name;
  if (Name.empty()) return true;
  FFileStream.reset(OxMakeStream(Name));
  if (!FFileStream) {
    FFileName.clear();
    return false;
  }
  return true;
}

void TOxPack::CloseFile() {
  FFileStream.reset();
  FFileName.clear();
}

// ---------------------------------------------------------------------------
// Entries by index

const TOxFileTable3* TOxPack::Record(int Index) const {
  // The index check the accessors rely on. The pointer points into FTable, so it must not be kept
  // across an added entry, which may move the records, or across closing.
  if (!Opened() || Index < 0 || Index >= int(FTable.size())) return nullptr;
  return &FTable[size_t(Index)];
}

int TOxPack::GetFileNum() const { return Opened() ? FHeader.FileNum : 0; }

bool TOxPack::GetFileName(int Index, char* Buffer) const {
  const TOxFileTable3* R = Record(Index);
  if (!R) return false;
  const std::string Name = FTDisplayName(*R);
  // Copies the terminator too, so the buffer must hold up to 21 + 1 + 3 + 1 = 26 bytes. A deleted
  // record gives an empty string and still returns true.
  std::memcpy(Buffer, Name.c_str(), Name.size() + 1);
  return true;
}

std::string TOxPack::GetFileName(int Index) const {
  const TOxFileTable3* R = Record(Index);
  return R ? FTDisplayName(*R) : std::string();
}

int TOxPack::GetFileSize(int Index) const {
  const TOxFileTable3* R = Record(Index);
  return R && !R->IsDeleted() ? R->Size : 0;
}

int TOxPack::GetFileComp(int Index) const {
  const TOxFileTable3* R = Record(Index);
  return R && !R->IsDeleted() ? R->Comp : 0;
}

bool TOxPack::GetFileTime(int Index, TFileTime* Time) const {
  const TOxFileTable3* R = Record(Index);
  if (!R || R->IsDeleted()) return false;
  *Time = R->Time;
  return true;
}

bool TOxPack::GetRecord(int Index, TOxFileTable3& Out) const {
  const TOxFileTable3* R = Record(Index);
  if (!R) return false;
  Out = *R;
  return true;
}

bool TOxPack::StoredCrc(int64_t Pos, int Count, uint16_t& Crc) {
  // Bytes past the end cannot all be read: a damaged record claiming two
  // gigabytes is refused here instead of being read as nothing, chunk by chunk.
  if (Count < 0 || Pos < 0 || Pos + Count > FStream->Size()) return false;
  FStream->Seek(Pos, soFromBeginning);
  uint16_t Computed = 0;
  if (!FCrc.ChunkedCrc(
          Count, OxCopyChunk, [&](uint8_t* Buffer, int N) { return StreamRead(FStream, Buffer, N); }, Computed))
    return false;
  Crc = Computed;
  return true;
}

bool TOxPack::VerifyFileCrc(int Index) {
  const TOxFileTable3* R = Record(Index);
  // A bad index, a deleted record and a record without a CRC have nothing to compare and count as
  // a match. False therefore means a mismatch or stored bytes that could not be read.
  if (!R || R->IsDeleted() || R->IsCrc == 0) return true;
  return Guarded(false, [&] {
    uint16_t Crc = 0;
    return StoredCrc(OxHeaderSize + int64_t(R->Offset), R->DSize, Crc) && Crc == R->Crc;
  });
}

int TOxPack::CheckFileName(const std::string& Name) const {
  if (!Opened() || Name.size() > size_t(OxDisplayNameMax)) return -1;
  // The index is built at the first lookup and keyed by upper-cased display name, so lookups
  // ignore the case of a-z. emplace keeps the entry already there: if records 2 and 5 share a
  // name, 2 is found.
  if (!FNameIndexValid) {
    FNameIndex.clear();
    for (size_t I = 0; I < FTable.size(); ++I)
      if (!FTable[I].IsDeleted()) FNameIndex.emplace(MbUpperCase(FTDisplayName(FTable[I])), int(I));
    FNameIndexValid = true;
  }
  const auto Found = FNameIndex.find(MbUpperCase(Name));
  return Found == FNameIndex.end() ? -1 : Found->second;
}

bool TOxPack::SharesStoredBytes(int Index) const {
  if (!Record(Index)) return false;
  if (!FSharedValid) {
    // The records with stored bytes, by where those start: one overlaps an
    // earlier one when it starts before the furthest end so far, and a later
    // one when the next start lies before its own end.
    std::vector<size_t> Order;
    // Deleted records take part as well, since DelFile clears only their names and leaves Offset
    // and DSize. Records without stored bytes cannot overlap and stay false.
    for (size_t I = 0; I < FTable.size(); ++I)
      if (FTable[I].DSize > 0 && FTable[I].Offset >= 0) Order.push_back(I);
    auto Start = [&](size_t I) { return int64_t(FTable[I].Offset); };
    auto End = [&](size_t I) { return int64_t(FTable[I].Offset) + FTable[I].DSize; };
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Start(A) < Start(B); });
    FShared.assign(FTable.size(), false);
    int64_t FurthestEnd = INT64_MIN;
    for (size_t K = 0; K < Order.size(); ++K) {
      const size_t I = Order[K];
      FShared[I] = Start(I) < FurthestEnd || (K + 1 < Order.size() && Start(Order[K + 1]) < End(I));
      // Keeping the maximum catches overlaps beyond the direct neighbour. With ranges 0-100, 32-40
      // and 64-80, the third starts after the second ends but before 100, so all three are
      // flagged.
      FurthestEnd = std::max(FurthestEnd, End(I));
    }
    FSharedValid = true;
  }
  return FShared[size_t(Index)];
}

// ---------------------------------------------------------------------------
// Handles

std::unique_ptr<OxFILE> TOxPack::OpenHandle(const std::string& Name) {
  const int Index = CheckFileName(Name);
  if (Index < 0) return nullptr;
  const TOxFileTable3& R = FTable[size_t(Index)];
  // Stored bytes outside the data area, or a stored or complemented entry
  // whose two sizes differ, can only come from a damaged table.
  if (R.Offset < 0 || R.Size < 0 || R.DSize < 0 || int64_t(R.Offset) + R.DSize > FHeader.DataSize) return nullptr;
  if (!IsCompressedKind(R.Comp) && R.Size != R.DSize) return nullptr;
  if (SharesStoredBytes(Index)) return nullptr;
  auto File = std::make_unique<OxFILE>();
  File->Index = Index;
  // Offset counts from the data area, while the handle keeps a position in the whole stream, hence
  // the 16 header bytes on top.
  File->DataPos = OxHeaderSize + int64_t(R.Offset);
  File->Size = R.Size;
  File->DSize = R.DSize;
  File->Comp = R.Comp;
  // In this mode the CRC is checked once, on opening and before any decoding, because it covers
  // the stored bytes and not the content.
  if (CrcMode == cmEachFile && R.IsCrc != 0) {
    uint16_t Crc = 0;
    if (!StoredCrc(File->DataPos, File->DSize, Crc) || Crc != R.Crc) {
      ShowCrcError();
      return nullptr;
    }
  }
  return File;
}

// Writes the decoded content of an encoded entry to Out. What is not compressed here must be
// ckNot, so it is copied with each byte complemented; OpenHandle has made sure that Size and DSize
// agree for it.
bool TOxPack::DecodeInto(TStream& Out, const OxFILE& File) {
  FStream->Seek(File.DataPos, soFromBeginning);
  if (IsCompressedKind(File.Comp)) return FileDecode(&Out, FStream, File.Size, File.DSize, KindToCodec(File.Comp));
  uint16_t Crc = 0;
  return FileCopy(&Out, FStream, File.Size, true, Crc);
}

OxFILE* TOxPack::OxfopenComp(const std::string& Name, bool Decode) {
  if (!Opened()) return nullptr;
  return Guarded<OxFILE*>(nullptr, [&]() -> OxFILE* {
    std::unique_ptr<OxFILE> File = OpenHandle(Name);
    if (!File) return nullptr;
    if (Decode && IsEncodedKind(File->Comp)) {
      // The content grows with what is decoded: the recorded size is only a
      // claim, and a damaged record can claim gigabytes in a few bytes.
      auto Stream = std::make_unique<TMemoryStream>();
      if (!DecodeInto(*Stream, *File)) return nullptr;
      Stream->Seek(0, soFromBeginning);
      File->Stream = std::move(Stream);
    }
    File->Pos = 0;
    // The caller now owns the handle and gives it back through Oxfclose. A decoded entry is read
    // from its memory stream, other handles read straight from the pack's stream, so those need
    // the pack to stay open.
    return File.release();
  });
}

bool TOxPack::Oxfclose(OxFILE* File) {
  if (!File) return false;
  delete File;
  return true;
}

unsigned TOxPack::Oxfread(void* Buffer, unsigned Size, unsigned Count, OxFILE* File) {
  if (!Opened() || !File || Size == 0) return 0;
  return Guarded(0u, [&] {
    const int Limit = File->Limit();
    File->Pos = std::clamp(File->Pos, 0, std::max(Limit, 0));
    TStream* Source = FStream;
    if (File->Stream) {
      Source = File->Stream.get();
      Source->Seek(File->Pos, soFromBeginning);
    } else {
      // Sequential reads through one handle cost no seeks.
      const int64_t Want = File->DataPos + File->Pos;
      // Handles without a stream of their own share FStream with each other and with the writer,
      // so its position may have moved since the last read and has to be compared each time.
      if (Source->Position() != Want) Source->Seek(Want, soFromBeginning);
    }
    uint64_t Items = Count;
    // Only whole items are read. With a limit of 100, position 90, Size 4 and Count 5, the 20
    // bytes asked for pass the end, so Items becomes 10 / 4 = 2, and 8 bytes are read.
    if (File->Pos + uint64_t(Size) * Items > uint64_t(Limit)) Items = uint64_t(Limit - File->Pos) / Size;
    if (Items == 0) return 0u;
    const int Bytes = int(uint64_t(Size) * Items);
    const bool Whole = StreamRead(Source, Buffer, Bytes);
    // The position advances by the full amount even when the read came up short; the caller sees
    // that failure as 0 items.
    File->Pos += Bytes;
    return Whole ? unsigned(Items) : 0u;
  });
}

// Origins 0, 1 and 2 count from the start, the current position and the end. The sum is formed in
// 64 bits and clamped, so a seek past either end stops there and still succeeds. Another origin
// leaves the position as it is, apart from the clamping.
bool TOxPack::Oxfseek(OxFILE* File, int Offset, int Origin) {
  if (!Opened() || !File) return false;
  int64_t Pos = File->Pos;
  switch (Origin) {
    case 0:
      Pos = Offset;
      break;
    case 1:
      Pos += Offset;
      break;
    case 2:
      Pos = int64_t(File->Limit()) + Offset;
      break;
    default:
      break;
  }
  File->Pos = int(std::clamp<int64_t>(Pos, 0, std::max(File->Limit(), 0)));
  return true;
}

bool TOxPack::Oxfgetpos(OxFILE* File, int* Pos) {
  if (!Opened() || !File) return false;
  *Pos = File->Pos;
  return true;
}

bool TOxPack::Oxfsetpos(OxFILE* File, const int* Pos) { return Oxfseek(File, *Pos, 0); }

int TOxPack::Oxfsize(OxFILE* File) const { return Opened() && File ? File->Size : 0; }

int TOxPack::Oxdsize(OxFILE* File) const { return Opened() && File ? File->DSize : 0; }

int TOxPack::OxIsComp(OxFILE* File) const { return Opened() && File ? File->Comp : 0; }

bool TOxPack::OxIsCrc(OxFILE* File) const {
  // Looks the record up again through the handle's index. That index keeps its meaning while the
  // pack is open, because DelFile clears a record without removing it.
  const TOxFileTable3* R = File ? Record(File->Index) : nullptr;
  return R && R->IsCrc == 1;
}

uint16_t TOxPack::OxGetCrc(OxFILE* File) const {
  const TOxFileTable3* R = File ? Record(File->Index) : nullptr;
  return R ? R->Crc : 0;
}

bool TOxPack::OxGetFileTime(OxFILE* File, TFileTime* Time) const {
  const TOxFileTable3* R = File ? Record(File->Index) : nullptr;
  if (!R) return false;
  *Time = R->Time;
  return true;
}

// ---------------------------------------------------------------------------
// Entry content by name

TMemoryStream* TOxPack::OxMakeStream(const std::string& Name) {
  return Guarded<TMemoryStream*>(nullptr, [&]() -> TMemoryStream* {
    std::unique_ptr<OxFILE> File(OxfopenComp(Name, true));
    if (!File) return nullptr;
    // A decoded entry already lies in memory, so its stream is handed over without a copy and only
    // the handle is freed. The caller owns the result either way.
    if (File->Stream) return File->Stream.release();
    auto Stream = std::make_unique<TMemoryStream>();
    Stream->SetSize(File->Size);
    Oxfseek(File.get(), 0, 0);
    // An empty entry skips the read, because Oxfread returns 0 for a Size of 0 and that would look
    // like a failure.
    if (File->Size > 0 && Oxfread(Stream->Memory(), unsigned(File->Size), 1, File.get()) != 1) return nullptr;
    Stream->Seek(0, soFromBeginning);
    return Stream.release();
  });
}

bool TOxPack::OxfopenToStream(TStream* Out, const std::string& Name, bool Decode) {
  if (!Opened()) return false;
  std::unique_ptr<OxFILE> File;
  bool Decoded = false;
  const bool Ready = Guarded(false, [&] {
    File = OpenHandle(Name);
    if (!File) return false;
    Decoded = Decode && IsEncodedKind(File->Comp);
    // With no Out nothing is decoded; the call then only tells whether the entry can be opened.
    if (!Decoded || !Out) return true;
    Out->Seek(0, soFromBeginning);
    if (!DecodeInto(*Out, *File)) return false;
    Out->Seek(0, soFromBeginning);
    return true;
  });
  if (!Ready || Decoded) return Ready;
  // Stored bytes as they lie in the pack: the whole content of a stored
  // entry, the encoded form of any other.
  return CopyStored(Out, *File);
}

bool TOxPack::CopyStored(TStream* Out, OxFILE& File) {
  DoProgress(0);
  if (Out) {
    const int Total = File.Limit();
    std::vector<uint8_t> Buffer(size_t(std::min(Total, OxPackChunk)));
    Oxfseek(&File, 0, 0);
    for (int Left = Total; Left > 0;) {
      const int N = std::min(Left, OxPackChunk);
      if (Oxfread(Buffer.data(), unsigned(N), 1, &File) != 1) return false;
      Out->WriteBuffer(Buffer.data(), N);
      Left -= N;
      // The last chunk is left out here because 100 is reported once after the loop, which also
      // covers an empty entry.
      if (Left > 0) DoProgress(OxPercent(Total - Left, Total));
    }
  }
  DoProgress(100);
  if (Out) Out->Seek(0, soFromBeginning);
  return true;
}

bool TOxPack::GetFile(const std::string& DestPath, const std::string& Name) {
  const int Index = CheckFileName(Name);
  if (Index < 0) return false;
  {
    TFileStream Out(DestPath, fmCreate);
    if (!OxfopenToStream(&Out, Name, true)) return false;
  }
  // The block above closes the file first, so that no later write or close can replace the time
  // set here.
  return SetFileLastWriteTime(DestPath, FTable[size_t(Index)].Time);
}

// ---------------------------------------------------------------------------
// Copying and decoding

void TOxPack::NotCoding(void* Buffer, int Count) {
  uint8_t* Bytes = static_cast<uint8_t*>(Buffer);
  // Complementing is its own inverse, 0x0F to 0xF0 and back, so the same routine serves storing
  // and reading.
  for (int I = 0; I < Count; ++I) Bytes[I] = uint8_t(~Bytes[I]);
}

// The loop behind FileCopy and PackCopy, which differ only in ReadChunk. A Count of 0x9000 runs as
// 0x8000 and 0x1000 bytes, with progress 88 and 100. A Count of 0 writes nothing and gives
// CrcStart.
bool TOxPack::CopyInChunks(TStream* Out, int Count, bool Complement, uint16_t& Crc,
                           const std::function<bool(uint8_t*, int)>& ReadChunk) {
  DoProgress(0);
  std::vector<uint8_t> Buffer(OxCopyChunk);
  uint16_t Running = CrcStart;
  bool Whole = true;
  for (int Copied = 0; Copied < Count;) {
    const int N = std::min(OxCopyChunk, Count - Copied);
    // The read stands left of && so that it runs even after an earlier failure; with the operands
    // swapped, the remaining chunks would be skipped.
    Whole = ReadChunk(Buffer.data(), N) && Whole;
    Copied += N;
    DoProgress(OxPercent(Copied, Count));
    if (Complement) NotCoding(Buffer.data(), N);
    Whole = StreamWrite(Out, Buffer.data(), N) && Whole;
    // Taken after the complement, so the CRC covers the bytes as written. When a ckNot entry is
    // added, those are its stored bytes, as the record requires.
    Running = FCrc.UpDateCrc(Running, Buffer.data(), N);
  }
  Crc = Running;
  return Whole;
}

bool TOxPack::FileCopy(TStream* Out, TStream* In, int Count, bool Complement, uint16_t& Crc) {
  return CopyInChunks(Out, Count, Complement, Crc, [&](uint8_t* Buffer, int N) { return StreamRead(In, Buffer, N); });
}

bool TOxPack::FileDecode(TStream* Out, TStream* In, int Size, int DSize, int Codec) {
  DoProgress(0);
  // The callbacks find their streams through these members, so one pack object can run only one
  // decode at a time.
  FReadStream = In;
  FWriteStream = Out;
  // A decoder given no input reports success without writing anything.
  if (DSize == 0) return Size == 0;
  return CodecDecode(Codec, DSize, Size, TCodecIOCallBack::Bind<&TOxPack::CallBackRead>(*this),
                     TCodecIOCallBack::Bind<&TOxPack::CallBackWrite>(*this),
                     TCodecProgressCallBack::Bind<&TOxPack::CallBackProgress>(*this));
}

// ---------------------------------------------------------------------------

bool CrcStream(TStream* Stream, int Count, uint16_t* Result) {
  uint16_t Crc = 0;
  const bool Whole = Guarded(false, [&] {
    return TCrcCheck().ChunkedCrc(
        Count, OxCopyChunk, [&](uint8_t* Buffer, int N) { return Stream->Read(Buffer, N) >= N; }, Crc);
  });
  // Result stays untouched when the stream ends early or raises.
  if (Whole) *Result = Crc;
  return Whole;
}
