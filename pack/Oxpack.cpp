/*
 * Reads, creates and extends a pack: one stream holding a header, a data area, a table of entry
 * records and, in the current layout, a closing two-byte CRC. Opening loads header and table into
 * memory; a name is then looked up in an index, checked by OpenHandle and read through an OxFILE
 * handle or copied out whole. New entries are written where the table on disk begins, so table and
 * CRC are put back by FinishPack when EndPack closes a modified pack. Handles and methods share
 * one FStream and its position, so code seeks before it starts a transfer there.
 */
#include "pack/Oxpack.h"

#include <algorithm>
#include <cstring>

#include "Oxbrenvik.h"
#include "Oxquorrel.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/os/Shell.h"
#include "platform/os/Files.h"
#include "platform/os/NewFile.h"

namespace {

constexpr int CopyChunk = 0x8000;    // entry copies and entry CRCs
constexpr int PackChunk = 0x100000;  // the pack CRC and plain extraction

// The product is formed in 64 bits, so sizes near the 32-bit limit do not overflow. The result is
// rounded down: 1 of 3 gives 33. An empty whole counts as finished and gives 100.
int Percent(int64_t Part, int64_t Whole) { return Whole > 0 ? int(Part * 100 / Whole) : 100; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction, properties

TOxPack::TOxPack(TComponent* AOwner) : TComponent(AOwner) {}

TOxPack::~TOxPack() {
  // Closing writes the header, table and CRC of a modified pack, so destroying the object can
  // still write to the stream.
  if (Opened()) EndPack();
}

void TOxPack::SetReadOnly(bool Value) {
  // Ignored while a pack is open, because LoadPack has already chosen the stream's access mode
  // from this flag.
  if (!Opened()) FReadOnly = Value;
}

// An empty name closes the current pack. The outcome of opening is not passed on here; OpenPack
// returns it.
void TOxPack::SetPackName(const std::string& Name) { OpenPack(Name); }

void TOxPack::SetFileName(const std::string& Name) { OpenFile(Name); }

void TOxPack::DoProgress(int Percent) {
  // Without a handler FProgress keeps its old value, so it must not be polled as a substitute for
  // the event.
  if (!OnProgress) return;
  FProgress = Percent;
  OnProgress(this);
}

void TOxPack::ShowCrcError() const { Application->MessageBox(OxCrcErrorText, OxCrcErrorCaption, mbOk | mbIconError); }

// ---------------------------------------------------------------------------
// Stream transfers: a stream's exception counts as nothing moved.

bool TOxPack::StreamRead(TStream* Stream, void* Buffer, int Count) {
  try {
    FLastCount = int(Stream->Read(Buffer, Count));
  } catch (const std::exception&) {
    FLastCount = 0;
  }
  // A short transfer is a failure too: 10 bytes moved out of 16 gives false, with 10 left in
  // FLastCount.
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

bool TOxPack::CallBackRead(unsigned char* Buffer, int Count) { return StreamRead(FReadStream, Buffer, Count); }

bool TOxPack::CallBackWrite(unsigned char* Buffer, int Count) { return StreamWrite(FWriteStream, Buffer, Count); }

void TOxPack::CallBackProgress(int Percent) { DoProgress(Percent); }

// ---------------------------------------------------------------------------
// Opening and closing

bool TOxPack::LoadPack(const std::string& Name) {
  // The current pack is closed before the new one is tried, so a failed load leaves no pack open.
  if (Opened()) EndPack();
  try {
    // Write access is requested unless the pack is read-only; in both cases other openers are
    // denied writing while the table is held in memory.
    FStream = new TFileStream(Name, uint16_t((FReadOnly ? fmOpenRead : fmOpenReadWrite) | fmShareDenyWrite));
  } catch (const std::exception&) {
    FStream = nullptr;
    return false;
  }
  if (!LoadMain()) {
    delete FStream;
    FStream = nullptr;
    return false;
  }
  FPackName = Name;
  // Marks the stream as owned, which makes EndPack delete it.
  FExternalStream = false;
  return true;
}

bool TOxPack::LoadPackStream(TStream* Stream) {
  if (Opened()) EndPack();
  // A caller's stream is accepted just for read-only use. The previous pack is already closed when
  // this test refuses.
  if (!FReadOnly || !Stream) return false;
  FStream = Stream;
  if (!LoadMain()) {
    FStream = nullptr;
    return false;
  }
  FPackName.clear();
  // The caller keeps ownership: EndPack drops the pointer without deleting it, so the stream must
  // outlive its use here.
  FExternalStream = true;
  return true;
}

// Position just past the table, where the CRC is stored. It assumes current-size records, so it
// does not fit a pack still lying on disk with an older record size.
int64_t TOxPack::TableEnd() const { return OxHeaderSize + int64_t(FHeader.DataSize) + int64_t(OxTable3Size) * FHeader.FileNum; }

bool TOxPack::LoadMain() {
  FTable.clear();
  FNameIndexValid = false;
  uint8_t head[OxHeaderSize];
  try {
    FStream->Seek(0, soFromBeginning);
  } catch (const std::exception&) {
    return false;
  }
  if (!StreamRead(FStream, head, OxHeaderSize)) return false;
  FHeader = ReadHeader(head);
  const int recordSize = TableRecordSize(FHeader.Version);
  // A record size of 0 means the version has no usable table layout. Negative counts are refused
  // here because later code turns them into positions and buffer sizes.
  if (recordSize == 0 || FHeader.DataSize < 0 || FHeader.FileNum < 0) return false;

  // A pack whose data area or table is cut short is refused, before any
  // table memory is asked for.
  const int64_t tablePos = OxHeaderSize + int64_t(FHeader.DataSize);
  const int64_t tableBytes = int64_t(recordSize) * FHeader.FileNum;
  int64_t streamSize = 0;
  try {
    streamSize = FStream->Size();
  } catch (const std::exception&) {
    return false;
  }
  // A longer stream is accepted, since the pack CRC may follow the table.
  if (streamSize < tablePos + tableBytes) return false;

  if (FHeader.FileNum > 0) {
    std::vector<uint8_t> raw;
    try {
      raw.resize(size_t(tableBytes));
      FStream->Seek(tablePos, soFromBeginning);
    } catch (const std::exception&) {
      return false;
    }
    if (!StreamRead(FStream, raw.data(), int(tableBytes))) return false;
    FTable.resize(size_t(FHeader.FileNum));
    // Records of any accepted version become TOxFileTable3 in memory, so the rest of the class
    // handles a single form.
    for (int i = 0; i < FHeader.FileNum; ++i) FTable[size_t(i)] = ReadTableRecord(raw.data() + int64_t(i) * recordSize, FHeader.Version);
  }

  // Must be set before the check below, because VerifyPackCrc uses it to decide whether the pack
  // is to be checked at all.
  FDiskRecordSize = recordSize;
  if (recordSize == OxTable3Size && CrcMode == cmPackAll && !VerifyPackCrc()) {
    FTable.clear();
    FNameIndexValid = false;
    ShowCrcError();
    return false;
  }
  // FinishPack writes current-size records whatever was loaded, so the header in memory has to
  // carry the matching version from now on.
  FHeader.Version = OxVersionRewrite;
  FModified = false;
  return true;
}

bool TOxPack::PackCrcPass(int64_t Total, uint16_t& Crc) {
  DoProgress(0);
  // A small pack needs no megabyte to read through.
  std::vector<uint8_t> buffer(size_t(std::clamp<int64_t>(Total, 1, PackChunk)));
  try {
    FStream->Seek(0, soFromBeginning);
  } catch (const std::exception&) {
    return false;
  }
  uint16_t crc = CrcStart;
  int64_t left = Total;
  bool ok = true;
  while (left >= PackChunk) {
    // Progress is announced before the chunk is read. For a Total of 0x280000 the two full chunks
    // report 40 and 80, and the remaining 0x80000 bytes report 100.
    DoProgress(Percent(Total - left + PackChunk, Total));
    // A failed read is remembered but does not end the loop, so Crc is meaningful just when the
    // result is true.
    ok = StreamRead(FStream, buffer.data(), PackChunk) && ok;
    crc = FCrc.UpDateCrc(crc, buffer.data(), PackChunk);
    left -= PackChunk;
  }
  if (left > 0) {
    DoProgress(100);
    ok = StreamRead(FStream, buffer.data(), int(left)) && ok;
    crc = FCrc.UpDateCrc(crc, buffer.data(), int(left));
  }
  // After a successful pass the stream stands exactly at Total. VerifyPackCrc and FinishPack rely
  // on this to read or write the two CRC bytes without another seek.
  Crc = crc;
  return ok;
}

bool TOxPack::VerifyPackCrc() {
  // While there are unsaved changes the table and CRC on disk do not describe the pack in memory,
  // so no comparison is possible.
  if (!Opened() || FModified) return false;
  // A pack loaded with an older record size is not compared and passes.
  if (FDiskRecordSize != OxTable3Size) return true;
  uint16_t crc = 0;
  uint8_t stored[2];
  if (!PackCrcPass(TableEnd(), crc)) return false;
  if (!StreamRead(FStream, stored, 2)) return false;
  // The CRC is stored low byte first: the bytes 0x34 0x12 stand for 0x1234.
  return crc == uint16_t(stored[0] | (stored[1] << 8));
}

bool TOxPack::EndPack() {
  if (!Opened()) return true;
  if (FFileStream) CloseFile();
  bool ok = true;
  // Has to come before the table is cleared and the stream released, as FinishPack needs both. A
  // failure is returned, but the pack is closed all the same.
  if (FModified) ok = FinishPack();
  FTable.clear();
  FNameIndexValid = false;
  if (!FExternalStream) delete FStream;
  FStream = nullptr;
  FPackName.clear();
  FModified = false;
  return ok;
}

bool TOxPack::OpenPack(const std::string& Name) {
  if (!Name.empty()) return LoadPack(Name);
  if (Opened()) EndPack();
  return true;
}

void TOxPack::ClosePack() {
  if (Opened()) EndPack();
}

bool TOxPack::OpenFile(const std::string& Name) {
  // The previous entry's stream is dropped first, so a failed open leaves neither a stream nor a
  // name behind.
  FFileStream.reset();
  FFileName = Name;
  if (Name.empty()) return true;
  // The name is that of an entry in the open pack, and the stream holds its whole content in
  // memory.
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
  // The common gate for access by index: a closed pack or an index out of range gives null.
  // Deleted records are still returned, so callers must test for them where it matters.
  if (!Opened() || Index < 0 || Index >= int(FTable.size())) return nullptr;
  return &FTable[size_t(Index)];
}

// Deleted entries are counted as well, because DelFile keeps their records. Indexes therefore run
// from 0 to this value minus 1, with possible gaps in use.
int TOxPack::GetFileNum() const { return Opened() ? FHeader.FileNum : 0; }

bool TOxPack::GetFileName(int Index, char* Buffer) const {
  const TOxFileTable3* r = Record(Index);
  if (!r) return false;
  const std::string name = FTDisplayName(*r);
  // The terminating zero is copied too. No buffer length is passed in, so the caller must provide
  // room for the name plus one byte.
  std::memcpy(Buffer, name.c_str(), name.size() + 1);
  return true;
}

std::string TOxPack::GetFileName(int Index) const {
  const TOxFileTable3* r = Record(Index);
  return r ? FTDisplayName(*r) : std::string();
}

int TOxPack::GetFileSize(int Index) const {
  const TOxFileTable3* r = Record(Index);
  // A deleted entry or a bad index gives 0, which cannot be told apart from an empty entry.
  return r && !r->IsDeleted() ? r->Size : 0;
}

int TOxPack::GetFileComp(int Index) const {
  const TOxFileTable3* r = Record(Index);
  return r && !r->IsDeleted() ? r->Comp : 0;
}

bool TOxPack::GetFileTime(int Index, TFileTime* Time) const {
  const TOxFileTable3* r = Record(Index);
  if (!r || r->IsDeleted()) return false;
  *Time = r->Time;
  return true;
}

bool TOxPack::GetRecord(int Index, TOxFileTable3& Out) const {
  const TOxFileTable3* r = Record(Index);
  if (!r) return false;
  Out = *r;
  return true;
}

bool TOxPack::StoredCrc(int64_t Pos, int Count, uint16_t& Crc) {
  // A negative count would become a huge buffer size. A count of 0 succeeds and yields CrcStart.
  if (Count < 0) return false;
  try {
    FStream->Seek(Pos, soFromBeginning);
  } catch (const std::exception&) {
    return false;
  }
  std::vector<uint8_t> buffer(size_t(std::min(Count, CopyChunk)));
  uint16_t crc = CrcStart;
  for (int left = Count; left > 0;) {
    const int n = std::min(left, CopyChunk);
    if (!StreamRead(FStream, buffer.data(), n)) return false;
    crc = FCrc.UpDateCrc(crc, buffer.data(), n);
    left -= n;
  }
  Crc = crc;
  return true;
}

bool TOxPack::VerifyFileCrc(int Index) {
  const TOxFileTable3* r = Record(Index);
  // True here means there is nothing to compare: no such record, a deleted one, or one without a
  // CRC. False is left for a failed read or a mismatch.
  if (!r || r->IsDeleted() || r->IsCrc == 0) return true;
  uint16_t crc = 0;
  // The CRC covers the stored bytes, DSize of them, and not the decoded content, so no decoding is
  // needed to check an entry.
  return StoredCrc(OxHeaderSize + int64_t(r->Offset), r->DSize, crc) && crc == r->Crc;
}

int TOxPack::CheckFileName(const std::string& Name) const {
  if (!Opened() || Name.size() > size_t(OxDisplayNameMax)) return -1;
  // The index is built on the first lookup after it was invalidated. Keys are upper-cased, so
  // names differing just in case are the same entry, and emplace keeps the lowest index among
  // duplicates.
  if (!FNameIndexValid) {
    FNameIndex.clear();
    for (size_t i = 0; i < FTable.size(); ++i)
      if (!FTable[i].IsDeleted()) FNameIndex.emplace(MbUpperCase(FTDisplayName(FTable[i])), int(i));
    FNameIndexValid = true;
  }
  const auto found = FNameIndex.find(MbUpperCase(Name));
  return found == FNameIndex.end() ? -1 : found->second;
}

// ---------------------------------------------------------------------------
// Handles

std::unique_ptr<OxFILE> TOxPack::OpenHandle(const std::string& Name) {
  const int index = CheckFileName(Name);
  if (index < 0) return nullptr;
  const TOxFileTable3& r = FTable[size_t(index)];
  // Stored bytes outside the data area, or a stored or complemented entry
  // whose two sizes differ, can only come from a damaged table.
  const bool compressed = r.Comp == ckQuorrel || r.Comp == ckBrenvik;
  // The sum is taken in 64 bits so that it cannot wrap. With a DataSize of 64, an entry at offset
  // 48 may hold 16 bytes; 17 would end at 65 and is refused.
  if (r.Offset < 0 || r.Size < 0 || r.DSize < 0 || int64_t(r.Offset) + r.DSize > FHeader.DataSize) return nullptr;
  if (!compressed && r.Size != r.DSize) return nullptr;
  auto file = std::make_unique<OxFILE>();
  file->Index = index;
  file->DataPos = OxHeaderSize + int64_t(r.Offset);
  file->Size = r.Size;
  file->DSize = r.DSize;
  file->Comp = r.Comp;
  // In this mode the stored bytes are read once in full at every open, before any decoding. This
  // moves the shared stream, so callers must seek afterwards.
  if (CrcMode == cmEachFile && r.IsCrc != 0) {
    uint16_t crc = 0;
    if (!StoredCrc(file->DataPos, file->DSize, crc) || crc != r.Crc) {
      ShowCrcError();
      return nullptr;
    }
  }
  return file;
}

OxFILE* TOxPack::OxfopenComp(const std::string& Name, bool Decode) {
  if (!Opened()) return nullptr;
  std::unique_ptr<OxFILE> file = OpenHandle(Name);
  if (!file) return nullptr;
  const bool compressed = file->Comp == ckQuorrel || file->Comp == ckBrenvik;
  // Compressed and complemented entries are decoded whole into memory. Without Decode, and for
  // plain entries, the handle has no stream of its own and reads straight from the pack.
  if (Decode && (compressed || file->Comp == ckNot)) {
    // The content grows with what is decoded: the recorded size is only a
    // claim, and a damaged record can claim gigabytes in a few bytes.
    auto stream = std::make_unique<TMemoryStream>();
    try {
      // FileDecode and FileCopy read from the current position, which the CRC check in OpenHandle
      // may have moved.
      FStream->Seek(file->DataPos, soFromBeginning);
    } catch (const std::exception&) {
      return nullptr;
    }
    bool ok;
    if (compressed) {
      ok = FileDecode(stream.get(), FStream, file->Size, file->DSize, KindToCodec(file->Comp));
    } else {
      uint16_t crc = 0;
      ok = FileCopy(stream.get(), FStream, file->Size, true, crc);
    }
    if (!ok) return nullptr;
    stream->Seek(0, soFromBeginning);
    file->Stream = std::move(stream);
  }
  file->Pos = 0;
  // Ownership passes to the caller, who gives the handle back through Oxfclose.
  return file.release();
}

bool TOxPack::Oxfclose(OxFILE* File) {
  if (!File) return false;
  delete File;
  return true;
}

unsigned TOxPack::Oxfread(void* Buffer, unsigned Size, unsigned Count, OxFILE* File) {
  if (!Opened() || !File || Size == 0) return 0;
  const int limit = File->Limit();
  File->Pos = std::clamp(File->Pos, 0, std::max(limit, 0));
  TStream* source = nullptr;
  try {
    if (File->Stream) {
      source = File->Stream.get();
      source->Seek(File->Pos, soFromBeginning);
    } else {
      source = FStream;
      const int64_t want = File->DataPos + File->Pos;
      // Other handles and methods move the same pack stream, so its position is compared each
      // time; sequential reads through one handle save the seek.
      if (source->Position() != want) source->Seek(want, soFromBeginning);
    }
  } catch (const std::exception&) {
    return 0;
  }
  uint64_t count = Count;
  // Cut down to whole items that still fit. With a limit of 100, Pos 90, Size 4 and Count 5, 20
  // bytes are asked for and 10 remain, so 2 items are read and Pos becomes 98.
  if (File->Pos + uint64_t(Size) * count > uint64_t(limit)) count = uint64_t(limit - File->Pos) / Size;
  if (count == 0) return 0;
  const int bytes = int(uint64_t(Size) * count);
  const bool ok = StreamRead(source, Buffer, bytes);
  File->Pos += bytes;
  // All or nothing: a short read from the stream returns 0, even if some items have reached the
  // buffer.
  return ok ? unsigned(count) : 0;
}

bool TOxPack::Oxfseek(OxFILE* File, int Offset, int Origin) {
  if (!Opened() || !File) return false;
  int64_t pos = File->Pos;
  // The origins are 0 for the start, 1 for the current position and 2 for the end. Any other value
  // leaves the position where it was.
  switch (Origin) {
    case 0: pos = Offset; break;
    case 1: pos += Offset; break;
    case 2: pos = int64_t(File->Limit()) + Offset; break;
    default: break;
  }
  // Seeking outside the entry is not an error but stops at its edge: with a limit of 100, an
  // offset of -150 from the end gives -50 and lands on 0.
  File->Pos = int(std::clamp<int64_t>(pos, 0, std::max(File->Limit(), 0)));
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

// Returns the kind of coding, not a yes or no; 0 is also the answer for a closed pack or a null
// handle.
int TOxPack::OxIsComp(OxFILE* File) const { return Opened() && File ? File->Comp : 0; }

bool TOxPack::OxIsCrc(OxFILE* File) const {
  // The CRC flag, CRC and time are not kept in the handle. They are looked up in the table through
  // its index at the moment of the call.
  const TOxFileTable3* r = File ? Record(File->Index) : nullptr;
  return r && r->IsCrc == 1;
}

uint16_t TOxPack::OxGetCrc(OxFILE* File) const {
  const TOxFileTable3* r = File ? Record(File->Index) : nullptr;
  return r ? r->Crc : 0;
}

bool TOxPack::OxGetFileTime(OxFILE* File, TFileTime* Time) const {
  const TOxFileTable3* r = File ? Record(File->Index) : nullptr;
  if (!r) return false;
  *Time = r->Time;
  return true;
}

// ---------------------------------------------------------------------------
// Entry content by name

TMemoryStream* TOxPack::OxMakeStream(const std::string& Name) {
  std::unique_ptr<OxFILE> file(OxfopenComp(Name, true));
  if (!file) return nullptr;
  // The content is already decoded and rewound, so the stream is taken out of the handle instead
  // of being copied. The caller owns the returned stream.
  if (file->Stream) return file->Stream.release();
  auto stream = std::make_unique<TMemoryStream>();
  try {
    // The size can be reserved at once here: OpenHandle has checked that it equals the stored size
    // and lies within the data area.
    stream->SetSize(file->Size);
  } catch (const std::exception&) {
    return nullptr;
  }
  Oxfseek(file.get(), 0, 0);
  // The content is read as one item, so the result is 1 or 0. An empty entry must skip the call,
  // because Oxfread returns 0 for an item size of 0.
  if (file->Size > 0 && Oxfread(stream->Memory(), unsigned(file->Size), 1, file.get()) != 1) return nullptr;
  stream->Seek(0, soFromBeginning);
  return stream.release();
}

bool TOxPack::OxfopenToStream(TStream* Out, const std::string& Name, bool Decode) {
  if (!Opened()) return false;
  std::unique_ptr<OxFILE> file = OpenHandle(Name);
  if (!file) return false;
  const bool compressed = file->Comp == ckQuorrel || file->Comp == ckBrenvik;
  if (Decode && (compressed || file->Comp == ckNot)) {
    // Without a target nothing is decoded; true then means that the entry exists and passed the
    // checks in OpenHandle.
    if (!Out) return true;
    bool ok;
    try {
      Out->Seek(0, soFromBeginning);
      FStream->Seek(file->DataPos, soFromBeginning);
    } catch (const std::exception&) {
      return false;
    }
    if (compressed) {
      ok = FileDecode(Out, FStream, file->Size, file->DSize, KindToCodec(file->Comp));
    } else {
      uint16_t crc = 0;
      ok = FileCopy(Out, FStream, file->Size, true, crc);
    }
    if (!ok) return false;
    Out->Seek(0, soFromBeginning);
    return true;
  }

  // Stored bytes as they lie in the pack: the whole content of a stored
  // entry, the encoded form of any other.
  DoProgress(0);
  if (Out) {
    std::vector<uint8_t> buffer(size_t(std::min(file->Limit(), PackChunk)));
    const int total = file->Limit();
    Oxfseek(file.get(), 0, 0);
    for (int left = total; left > 0;) {
      const int n = std::min(left, PackChunk);
      if (Oxfread(buffer.data(), unsigned(n), 1, file.get()) != 1) return false;
      Out->WriteBuffer(buffer.data(), n);
      left -= n;
      if (left > 0) DoProgress(Percent(total - left, total));
    }
    DoProgress(100);
    Out->Seek(0, soFromBeginning);
  } else {
    DoProgress(100);
  }
  return true;
}

bool TOxPack::GetFile(const std::string& DestPath, const std::string& Name) {
  // Looked up before the target is created, so an unknown name neither creates nor empties a file.
  const int index = CheckFileName(Name);
  if (index < 0) return false;
  {
    // The block closes the file before its time is set, so that closing it cannot change the time
    // afterwards.
    TFileStream out(DestPath, fmCreate);
    if (!OxfopenToStream(&out, Name, true)) return false;
  }
  return SetFileLastWriteTime(DestPath, FTable[size_t(index)].Time);
}

// ---------------------------------------------------------------------------
// Copying and coding

void TOxPack::NotCoding(void* Buffer, int Count) {
  uint8_t* p = static_cast<uint8_t*>(Buffer);
  // Complementing twice restores the byte, 0x0F to 0xF0 and back to 0x0F, so the same routine
  // encodes and decodes.
  for (int i = 0; i < Count; ++i) p[i] = uint8_t(~p[i]);
}

bool TOxPack::CopyInChunks(TStream* Out, int Count, bool Complement, uint16_t& Crc,
                          const std::function<bool(uint8_t*, int)>& ReadChunk) {
  DoProgress(0);
  std::vector<uint8_t> buffer(CopyChunk);
  uint16_t crc = CrcStart;
  bool ok = true;
  for (int copied = 0; copied < Count;) {
    const int n = std::min(CopyChunk, Count - copied);
    // A failure is latched in ok and the remaining chunks still run, so neither the output nor Crc
    // may be used when the result is false.
    ok = ReadChunk(buffer.data(), n) && ok;
    copied += n;
    // A Count of 0x9000 is moved as 0x8000 and 0x1000 bytes and reports 88 and then 100. A Count
    // of 0 writes nothing, succeeds and gives CrcStart.
    DoProgress(Percent(copied, Count));
    // Complementing comes before the write and the CRC, so the CRC belongs to the bytes written.
    // When adding, these are the stored bytes that StoredCrc reads later.
    if (Complement) NotCoding(buffer.data(), n);
    ok = StreamWrite(Out, buffer.data(), n) && ok;
    crc = FCrc.UpDateCrc(crc, buffer.data(), n);
  }
  Crc = crc;
  return ok;
}

bool TOxPack::FileCopy(TStream* Out, TStream* In, int Count, bool Complement, uint16_t& Crc) {
  return CopyInChunks(Out, Count, Complement, Crc, [&](uint8_t* Buffer, int N) { return StreamRead(In, Buffer, N); });
}

bool TOxPack::FileDecode(TStream* Out, TStream* In, int Size, int DSize, int Codec) {
  DoProgress(0);
  // The codec callbacks receive just a buffer and a count, so the two streams are handed to them
  // through these members. A pack can therefore run one coding at a time.
  FReadStream = In;
  FWriteStream = Out;
  const auto read = TCodecIOCallBack::Bind<&TOxPack::CallBackRead>(*this);
  const auto write = TCodecIOCallBack::Bind<&TOxPack::CallBackWrite>(*this);
  const auto progress = TCodecProgressCallBack::Bind<&TOxPack::CallBackProgress>(*this);
  // A decoder given no input reports success without writing anything.
  if (DSize == 0) return Size == 0;
  // One decoder serves every codec number other than 0.
  if (Codec == 0) return TQuorrelDecode().Decode(DSize, Size, read, write, progress);
  return TBrenvikDecode().Decode(DSize, Size, read, write, progress);
}

int TOxPack::FileEncode(TStream* Out, TStream* In, int Size, int Codec) {
  DoProgress(0);
  FReadStream = In;
  FWriteStream = Out;
  const auto read = TCodecIOCallBack::Bind<&TOxPack::CallBackRead>(*this);
  const auto write = TCodecIOCallBack::Bind<&TOxPack::CallBackWrite>(*this);
  const auto progress = TCodecProgressCallBack::Bind<&TOxPack::CallBackProgress>(*this);
  // The output may grow to twice the input, 200 bytes for 100, and is capped at the signed 32-bit
  // range.
  const int limit = int(std::min<int64_t>(2 * int64_t(Size), INT32_MAX));
  // A failed encoding is returned as size 0, which AddFile takes as a sign to store the file
  // plain.
  auto run = [&](auto&& Encoder) { return Encoder.Encode(Size, limit, read, write, progress) ? Encoder.OutSize() : 0; };
  switch (Codec) {
    case 0: return run(TQuorrelEncode());
    case 1: return run(TBrenvikEncode());
    case 2: return run(TBrenvikLEEncode());
    default: return run(TBrenvikMiniEncode());
  }
}

bool TOxPack::PackCopy(TStream* Out, TOxPack* Src, OxFILE* File, int Count, uint16_t& Crc) {
  return CopyInChunks(Out, Count, false, Crc,
                      [&](uint8_t* Buffer, int N) { return Src->Oxfread(Buffer, unsigned(N), 1, File) == 1; });
}

// ---------------------------------------------------------------------------
// Writing

bool TOxPack::NewPack(const std::string& Name) {
  if (FReadOnly) return false;
  if (Opened()) EndPack();
  TFileStream* stream = nullptr;
  try {
    // fmCreate empties an existing file of that name.
    stream = new TFileStream(Name, fmCreate);
    FHeader = TOxPackHeader();
    uint8_t head[OxHeaderSize];
    WriteHeader(FHeader, head);
    stream->Seek(0, soFromBeginning);
    stream->WriteBuffer(head, OxHeaderSize);
  } catch (const std::exception&) {
    delete stream;
    FStream = nullptr;
    return false;
  }
  FStream = stream;
  FTable.clear();
  FNameIndexValid = false;
  FDiskRecordSize = OxTable3Size;
  // A new pack counts as modified from the start, so closing it writes the header and CRC even if
  // no entry was added.
  FModified = true;
  FPackName = Name;
  FExternalStream = false;
  return true;
}

bool TOxPack::NameIsFree(const std::string& Name) const {
  return !Name.empty() && Name.size() <= size_t(OxDisplayNameMax) && CheckFileName(Name) < 0;
}

bool TOxPack::WritePadding(int DSize, int& Padded) {
  static const uint8_t zeros[16] = {};
  // Entries occupy multiples of 16 bytes: 20 is padded to 32 with 12 zeros, while 32 stays as it
  // is. At most 15 bytes are needed, which the zero block covers.
  Padded = int((int64_t(DSize) + 15) / 16 * 16);
  return Padded == DSize || StreamWrite(FStream, zeros, Padded - DSize);
}

void TOxPack::AppendRecord(const TOxFileTable3& Record, int Padded) {
  FTable.push_back(Record);
  // An earlier record of the same name keeps its place in the index.
  if (FNameIndexValid && !Record.IsDeleted()) FNameIndex.emplace(MbUpperCase(FTDisplayName(Record)), int(FTable.size() - 1));
  // The data area grows by the padded length, which makes its end the offset of the next entry.
  // Call this after the bytes and padding are written, or the table would describe missing data.
  FHeader.DataSize += Padded;
  FHeader.FileNum += 1;
  FModified = true;
}

bool TOxPack::AddFile(const std::string& Name, const std::string& SrcPath, bool Compress) {
  return AddFile(Name, SrcPath, Compress ? ckQuorrel : ckNon, true);
}

bool TOxPack::AddFile(const std::string& Name, const std::string& SrcPath, int Kind, bool SmallerOnly) {
  // The early return below leaves the message empty, as does a failed copy into the pack. A
  // message is set when an Exception is caught.
  FLastError.clear();
  if (FReadOnly || !Opened()) return false;
  std::unique_ptr<TFileStream> source;
  std::unique_ptr<TFileStream> temp;
  std::string tempName;
  bool tempCreated = false;
  bool ok = false;
  try {
    if (!NameIsFree(Name)) throw Exception("ファイル名" + Name + "が不正です。");
    try {
      source = std::make_unique<TFileStream>(SrcPath, uint16_t(fmOpenRead | fmShareDenyWrite));
    } catch (const EStreamError&) {
      throw Exception("ファイル" + SrcPath + "が開けません。");
    }
    TOxFileTable3 record;
    MakeFTName(Name, record);
    // The entry starts at the present end of the data area; offsets count from the end of the
    // header.
    record.Offset = FHeader.DataSize;
    const int64_t size = source->Size();
    // Sizes and offsets are signed 32-bit in the table.
    if (size > INT32_MAX - 16 || int64_t(FHeader.DataSize) + size + 16 > INT32_MAX)
      throw Exception("ファイル" + SrcPath + "が開けません。");
    record.Size = int(size);
    os::FileGetLastWriteTime(source->Handle(), record.Time);

    // With no bytes to encode, an empty file is stored plain whatever kind was asked for.
    if (record.Size == 0) Kind = ckNon;
    TStream* data = source.get();
    int compSize = 0;
    if (KindToCodec(Kind) >= 0) {
      if (!MakeTempFile(tempName)) throw Exception("テンポラリファイルが作れません。");
      tempCreated = true;
      try {
        temp = std::make_unique<TFileStream>(tempName, fmCreate);
      } catch (const EStreamError&) {
        throw Exception("ファイル" + tempName + "が開けません。");
      }
      compSize = FileEncode(temp.get(), source.get(), record.Size, KindToCodec(Kind));
      // The encoder variants share one decoder, so the record names the common kind that readers
      // recognise.
      if (Kind == ckBrenvikLE || Kind == ckBrenvikMini) Kind = ckBrenvik;
      // With SmallerOnly, a 1000-byte file is kept compressed at 999 bytes but stored plain at
      // 1000.
      if (compSize > 0 && (!SmallerOnly || compSize < record.Size)) {
        // The encoder's output is closed and reopened for reading, which also puts its position
        // back at the start for the copy.
        source.reset();
        temp.reset();
        try {
          temp = std::make_unique<TFileStream>(tempName, uint16_t(fmOpenRead | fmShareDenyWrite));
        } catch (const EStreamError&) {
          throw Exception("ファイル" + tempName + "が開けません。");
        }
        data = temp.get();
      } else {
        temp.reset();
        // The encoder has consumed the source, so it must be rewound before it is copied plain.
        source->Seek(0, soFromBeginning);
        Kind = ckNon;
      }
    }

    record.Comp = int8_t(Kind);
    record.IsCrc = 1;
    // The size to copy follows the stream chosen above: the encoded length for the temporary file,
    // otherwise the file's own size.
    record.DSize = data == temp.get() ? compSize : record.Size;
    FStream->Seek(OxHeaderSize + int64_t(FHeader.DataSize), soFromBeginning);
    int padded = 0;
    if (FileCopy(FStream, data, record.DSize, Kind == ckNot, record.Crc) && WritePadding(record.DSize, padded)) {
      AppendRecord(record, padded);
      ok = true;
    }
  } catch (const Exception& E) {
    FLastError = E.Message();
    // Both streams are closed before the temporary file is deleted, since an open file may refuse
    // deletion.
    source.reset();
    temp.reset();
    if (tempCreated) os::FileDelete(tempName);
    Application->ShowException(E);
    return false;
  }
  source.reset();
  temp.reset();
  if (tempCreated) os::FileDelete(tempName);
  return ok;
}

bool TOxPack::AddPack(const std::string& Name, TOxPack* Src, const std::string& SrcName) {
  // A pack cannot copy from itself, because reading and writing would then move the same stream.
  if (FReadOnly || !Opened() || !Src || Src == this || !NameIsFree(Name)) return false;
  // Opened without decoding, so the entry is transferred in its stored form and keeps its kind and
  // both sizes.
  std::unique_ptr<OxFILE> file(Src->OxfopenComp(SrcName, false));
  if (!file) return false;
  // The extra 16 leaves room for the padding, so DataSize stays within 32 bits.
  if (int64_t(FHeader.DataSize) + file->DSize + 16 > INT32_MAX) return false;
  TOxFileTable3 record;
  MakeFTName(Name, record);
  record.Offset = FHeader.DataSize;
  record.Size = Src->Oxfsize(file.get());
  record.DSize = Src->Oxdsize(file.get());
  record.Comp = int8_t(Src->OxIsComp(file.get()));
  // PackCopy computes the CRC afresh from the copied bytes, so the new record has one even if the
  // source record had none.
  record.IsCrc = 1;
  Src->OxGetFileTime(file.get(), &record.Time);
  Src->Oxfseek(file.get(), 0, 0);
  try {
    FStream->Seek(OxHeaderSize + int64_t(FHeader.DataSize), soFromBeginning);
  } catch (const std::exception&) {
    return false;
  }
  int padded = 0;
  if (!PackCopy(FStream, Src, file.get(), record.DSize, record.Crc) || !WritePadding(record.DSize, padded)) return false;
  AppendRecord(record, padded);
  return true;
}

bool TOxPack::DelFile(const std::string& Name) {
  if (FReadOnly || !Opened()) return false;
  const int index = CheckFileName(Name);
  if (index < 0) return false;
  TOxFileTable3& r = FTable[size_t(index)];
  // The record and its stored bytes remain, and the pack does not shrink. The indexes of the other
  // entries stay valid for that reason.
  std::memset(r.Name, 0, sizeof r.Name);
  std::memset(r.Ext, 0, sizeof r.Ext);
  FNameIndexValid = false;  // a later record of the same name may now be the first
  FModified = true;
  return true;
}

bool TOxPack::MakeTempFile(std::string& Name) const {
  const std::string folder = os::TempFolder();
  if (folder.empty()) return false;
  // Creating the file is what reserves the name: a name only tested for
  // could be taken by another writer before this one creates it, and both
  // would then compress into the same file.
  for (int i = 0; i < 1000; ++i) {
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "OxTmp%03d.OxPack", i);
    switch (os::FileCreateNew(folder + leaf)) {
      case os::nfCreated: Name = folder + leaf; return true;
      case os::nfExists: continue;
      // A failure other than an existing name ends the search, as trying further numbers in the
      // same folder would not help.
      case os::nfFailed: return false;
    }
  }
  return false;
}

bool TOxPack::FinishPack() {
  bool ok = true;
  uint8_t head[OxHeaderSize];
  WriteHeader(FHeader, head);
  try {
    FStream->Seek(0, soFromBeginning);
    ok = StreamWrite(FStream, head, OxHeaderSize) && ok;
    if (FHeader.FileNum > 0) {
      std::vector<uint8_t> raw(FTable.size() * OxTable3Size);
      for (size_t i = 0; i < FTable.size(); ++i) WriteTable3(FTable[i], raw.data() + i * OxTable3Size);
      // The table goes directly behind the data area, over anything that lay there before.
      FStream->Seek(OxHeaderSize + int64_t(FHeader.DataSize), soFromBeginning);
      ok = StreamWrite(FStream, raw.data(), int(raw.size())) && ok;
    }
  } catch (const std::exception&) {
    return false;
  }
  uint16_t crc = 0;
  // The CRC is computed by reading the stream back, so header and table must be written first. The
  // pass ends at the table's end, where the two CRC bytes are then written.
  ok = PackCrcPass(TableEnd(), crc) && ok;
  const uint8_t tail[2] = {uint8_t(crc), uint8_t(crc >> 8)};
  ok = StreamWrite(FStream, tail, 2) && ok;
  return ok;
}

// ---------------------------------------------------------------------------

bool CrcStream(TStream* Stream, int Count, uint16_t* Result) {
  TCrcCheck check;
  std::vector<uint8_t> buffer(CopyChunk);
  uint16_t crc = CrcStart;
  bool ok = true;
  try {
    int left = Count;
    while (left >= CopyChunk) {
      // Reads from the stream's current position without rewinding. A short read marks the whole
      // result as failed.
      if (Stream->Read(buffer.data(), CopyChunk) < CopyChunk) ok = false;
      crc = check.UpDateCrc(crc, buffer.data(), CopyChunk);
      left -= CopyChunk;
    }
    if (left > 0) {
      if (Stream->Read(buffer.data(), left) < left) ok = false;
      crc = check.UpDateCrc(crc, buffer.data(), left);
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // Result is left untouched on failure, so a caller must look at the return value before using
  // it.
  if (ok) *Result = crc;
  return ok;
}
