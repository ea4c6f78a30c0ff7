// TOxPack's writing half: new packs, entries added from files and from other
// packs, deleted entries, and finishing a pack.

#include "Oxpack.h"

#include <cstring>

#include "Application.h"
#include "Exception.h"
#include "OxPackInternal.h"

bool TOxPack::NewPack(const std::string& Name) {
  if (FReadOnly) return false;
  if (Opened()) EndPack();
  std::unique_ptr<TFileStream> Stream;
  const bool Created = Guarded(false, [&] {
    Stream = std::make_unique<TFileStream>(Name, fmCreate);
    uint8_t Head[OxHeaderSize];
    // This header only reserves the first 16 bytes; FinishPack writes it again with the final
    // DataSize and FileNum.
    WriteHeader(TOxPackHeader(), Head);
    Stream->Seek(0, soFromBeginning);
    Stream->WriteBuffer(Head, OxHeaderSize);
    return true;
  });
  if (!Created) return false;
  FStream = Stream.release();
  FHeader = TOxPackHeader();
  DropTable();
  FDiskRecordSize = OxTable3Size;
  // Marked as modified from the start, so that even a pack without entries gets its CRC on
  // closing.
  FModified = true;
  FPackName = Name;
  FExternalStream = false;
  return true;
}

bool TOxPack::NameIsFree(const std::string& Name) const {
  return !Name.empty() && Name.size() <= size_t(OxDisplayNameMax) && CheckFileName(Name) < 0;
}

bool TOxPack::WritePadding(int DSize, int& Padded) {
  static const uint8_t Zeros[16] = {};
  // Rounds up to a multiple of 16: 20 gives 35 / 16 * 16 = 32 and 12 zeros, while 32 stays 32 and
  // writes none. At most 15 zeros are needed, so the array is long enough.
  Padded = int((int64_t(DSize) + 15) / 16 * 16);
  return Padded == DSize || StreamWrite(FStream, Zeros, Padded - DSize);
}

// Must run only after the entry's bytes and padding are written. If an add fails before this,
// DataSize is unchanged and the next entry starts at the same place, over the partial bytes.
// FileNum has to stay equal to the table's size.
void TOxPack::AppendRecord(const TOxFileTable3& Record, int Padded) {
  FTable.push_back(Record);
  // An earlier record of the same name keeps its place in the index.
  if (FNameIndexValid && !Record.IsDeleted())
    FNameIndex.emplace(MbUpperCase(FTDisplayName(Record)), int(FTable.size() - 1));
  FSharedValid = false;
  FHeader.DataSize += Padded;
  FHeader.FileNum += 1;
  FModified = true;
}

bool TOxPack::AddFile(const std::string& Name, const std::string& SrcPath, bool Compress) {
  return AddFile(Name, SrcPath, Compress ? ckQuorrel : ckNon, true);
}

bool TOxPack::AddFile(const std::string& Name, const std::string& SrcPath, int Kind, bool SmallerOnly) {
  FLastError.clear();
  if (FReadOnly || !Opened()) return false;
  try {
    return StoreFile(Name, SrcPath, Kind, SmallerOnly);
  } catch (const Exception& E) {
    // An Exception carries a message for the user, so it is kept in FLastError and shown; other
    // standard exceptions only make the call fail.
    FLastError = E.Message();
    Application->ShowException(E);
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool TOxPack::StoreFile(const std::string& Name, const std::string& SrcPath, int Kind, bool SmallerOnly) {
  if (!NameIsFree(Name)) throw Exception("ファイル名" + Name + "が不正です。");
  if (!FEncoded) FEncoded = std::make_unique<TOxEncodedFile>();
  TOxEncodedFile& File = *FEncoded;
  // The source and a temporary file are closed on every way out; the
  // memory buffer stays for the next entry.
  struct TClosing {
    TOxEncodedFile& File;
    ~TClosing() { File.Close(); }
  } Closing{File};
  File.Open(SrcPath);
  // The 16 leaves room for the padding, and the sum is formed in 64 bits because the recorded
  // sizes are signed 32-bit numbers.
  if (int64_t(FHeader.DataSize) + File.Size() + 16 > INT32_MAX) throw Exception(OxTooLargeText(SrcPath));
  Encoder().Encode(File, Kind, SmallerOnly, FMemoryEncodeLimit);
  return AppendEncoded(Name, File);
}

bool TOxPack::AddEncoded(const std::string& Name, TOxEncodedFile& File) {
  if (FReadOnly || !Opened() || !NameIsFree(Name)) return false;
  if (int64_t(FHeader.DataSize) + File.StoredSize() + 16 > INT32_MAX) return false;
  return Guarded(false, [&] { return AppendEncoded(Name, File); });
}

bool TOxPack::AppendEncoded(const std::string& Name, TOxEncodedFile& File) {
  TOxFileTable3 Record;
  MakeFTName(Name, Record);
  Record.Offset = FHeader.DataSize;
  Record.Size = File.Size();
  Record.DSize = File.StoredSize();
  Record.Comp = int8_t(File.Kind());
  Record.IsCrc = 1;
  Record.Time = File.Time();
  // New data goes to the end of the data area, which in a loaded pack is where the old table lies.
  // From here on the table exists only in memory until FinishPack writes it behind the new data.
  FStream->Seek(OxHeaderSize + int64_t(FHeader.DataSize), soFromBeginning);
  int Padded = 0;
  // A ckNot entry is complemented during this copy, and Record.Crc is filled from the bytes that
  // reach the pack.
  if (!FileCopy(FStream, &File.Stored(), Record.DSize, Record.Comp == ckNot, Record.Crc) ||
      !WritePadding(Record.DSize, Padded))
    return false;
  AppendRecord(Record, Padded);
  return true;
}

bool TOxPack::AddPack(const std::string& Name, TOxPack* Src, const std::string& SrcName) {
  // A pack cannot add from itself: PackCopy reads through Src's stream while writing to FStream,
  // and with a single stream each read would move the write position.
  if (FReadOnly || !Opened() || !Src || Src == this) return false;
  return Guarded(false, [&] {
    if (!NameIsFree(Name)) return false;
    // Opened without decoding, so the stored bytes are copied as they are along with their kind
    // and both sizes. The CRC is computed anew, which also gives one to entries from legacy packs.
    std::unique_ptr<OxFILE> File(Src->OxfopenComp(SrcName, false));
    if (!File) return false;
    if (int64_t(FHeader.DataSize) + File->DSize + 16 > INT32_MAX) return false;
    TOxFileTable3 Record;
    MakeFTName(Name, Record);
    Record.Offset = FHeader.DataSize;
    Record.Size = Src->Oxfsize(File.get());
    Record.DSize = Src->Oxdsize(File.get());
    Record.Comp = int8_t(Src->OxIsComp(File.get()));
    Record.IsCrc = 1;
    Src->OxGetFileTime(File.get(), &Record.Time);
    Src->Oxfseek(File.get(), 0, 0);
    FStream->Seek(OxHeaderSize + int64_t(FHeader.DataSize), soFromBeginning);
    int Padded = 0;
    if (!PackCopy(FStream, Src, File.get(), Record.DSize, Record.Crc) || !WritePadding(Record.DSize, Padded))
      return false;
    AppendRecord(Record, Padded);
    return true;
  });
}

bool TOxPack::DelFile(const std::string& Name) {
  if (FReadOnly || !Opened()) return false;
  const int Index = CheckFileName(Name);
  if (Index < 0) return false;
  TOxFileTable3& R = FTable[size_t(Index)];
  // Only the names are cleared. The record keeps its index and its bytes stay in the data area, so
  // FileNum and DataSize do not shrink.
  std::memset(R.Name, 0, sizeof R.Name);
  std::memset(R.Ext, 0, sizeof R.Ext);
  FNameIndexValid = false;  // a later record of the same name may now be the first
  FModified = true;
  return true;
}

TOxEntryEncoder& TOxPack::Encoder() {
  // Created at first use and kept for later entries until EndPack drops it.
  if (!FEncoder) {
    FEncoder = std::make_unique<TOxEntryEncoder>();
    FEncoder->OnProgress = [this](int Percent) { DoProgress(Percent); };
  }
  return *FEncoder;
}

int TOxPack::FileEncode(TStream* Out, TStream* In, int Size, int Codec) {
  return Encoder().EncodeStream(Out, In, Size, Codec);
}

bool TOxPack::PackCopy(TStream* Out, TOxPack* Src, OxFILE* File, int Count, uint16_t& Crc) {
  return CopyInChunks(Out, Count, false, Crc,
                      [&](uint8_t* Buffer, int N) { return Src->Oxfread(Buffer, unsigned(N), 1, File) == 1; });
}

// Writes the header, then the table, then the CRC. The CRC must come last because its pass reads
// the other two back from the stream. A failed step does not stop the later ones, but the result
// stays false.
bool TOxPack::FinishPack() {
  uint8_t Head[OxHeaderSize];
  WriteHeader(FHeader, Head);
  FStream->Seek(0, soFromBeginning);
  bool Whole = StreamWrite(FStream, Head, OxHeaderSize);
  if (FHeader.FileNum > 0) {
    std::vector<uint8_t> Raw(FTable.size() * OxTable3Size);
    for (size_t I = 0; I < FTable.size(); ++I) WriteTable3(FTable[I], Raw.data() + I * OxTable3Size);
    FStream->Seek(OxHeaderSize + int64_t(FHeader.DataSize), soFromBeginning);
    Whole = StreamWrite(FStream, Raw.data(), int(Raw.size())) && Whole;
  }
  uint16_t Crc = 0;
  Whole = PackCrcPass(*FStream, TableEnd(), Crc) && Whole;
  // Right after the table: a pack only grows, so this ends its valid part.
  const uint8_t Tail[2] = {uint8_t(Crc), uint8_t(Crc >> 8)};
  // No seek is needed, as the CRC pass has left the stream at the end of the table.
  return StreamWrite(FStream, Tail, 2) && Whole;
}
