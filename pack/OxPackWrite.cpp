// TOxPack's writing half: new packs, entries added from files and from other
// packs, deleted entries, and finishing a pack.

#include "Oxpack.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Application.h"
#include "Exception.h"
#include "OxCodecs.h"
#include "OxPackInternal.h"
#include "os/Files.h"
#include "os/NewFile.h"
#include "os/Shell.h"

namespace {

std::string CannotOpenText(const std::string& Path) { return "ファイル" + Path + "が開けません。"; }

// A file stream for AddFile: a file that cannot be opened or created raises
// AddFile's own message.
std::unique_ptr<TFileStream> OpenForAdd(const std::string& Path, uint16_t Mode) {
  try {
    return std::make_unique<TFileStream>(Path, Mode);
  } catch (const EStreamError&) {
    throw Exception(CannotOpenText(Path));
  }
}

// The temporary file of one AddFile, removed on every way out. Declared
// before the streams on it, so they are closed before it goes.
struct TTempFile {
  TTempFile() = default;
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  ~TTempFile() {
    if (!Name.empty()) os::FileDelete(Name);
  }

  std::string Name;  // empty until the file is made
};

}  // namespace

bool TOxPack::NewPack(const std::string& Name) {
  if (FReadOnly) return false;
  if (Opened()) EndPack();
  std::unique_ptr<TFileStream> Stream;
  const bool Created = Guarded(false, [&] {
    Stream = std::make_unique<TFileStream>(Name, fmCreate);
    uint8_t Head[OxHeaderSize];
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
  Padded = int((int64_t(DSize) + 15) / 16 * 16);
  return Padded == DSize || StreamWrite(FStream, Zeros, Padded - DSize);
}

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
    FLastError = E.Message();
    Application->ShowException(E);
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool TOxPack::StoreFile(const std::string& Name, const std::string& SrcPath, int Kind, bool SmallerOnly) {
  if (!NameIsFree(Name)) throw Exception("ファイル名" + Name + "が不正です。");
  TTempFile Temp;
  std::unique_ptr<TFileStream> Source = OpenForAdd(SrcPath, fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TFileStream> PackedFile;  // the temporary file of an entry too large for memory
  TOxFileTable3 Record;
  MakeFTName(Name, Record);
  Record.Offset = FHeader.DataSize;
  const int64_t Size = Source->Size();
  // Sizes and offsets are signed 32-bit in the table.
  if (Size > INT32_MAX - 16 || int64_t(FHeader.DataSize) + Size + 16 > INT32_MAX)
    throw Exception("ファイル" + SrcPath + "を加えるとPackファイルが2GBを超えます。");
  Record.Size = int(Size);
  os::FileGetLastWriteTime(Source->Handle(), Record.Time);

  if (Record.Size == 0) Kind = ckNon;
  int PackedSize = 0;
  TStream* Packed = nullptr;  // the encoded bytes, when they are the ones stored
  if (KindToCodec(Kind) >= 0) {
    TStream* Encoded = &FEncodedEntry;
    if (Record.Size <= FMemoryEncodeLimit) {
      FEncodedEntry.SetSize(0);
    } else {
      if (!MakeTempFile(Temp.Name)) throw Exception("テンポラリファイルが作れません。");
      // Opened as MakeTempFile made it, empty: truncating it again would
      // make some file systems write it out to disk when it is closed.
      PackedFile = OpenForAdd(Temp.Name, fmOpenReadWrite | fmShareDenyWrite);
      Encoded = PackedFile.get();
    }
    PackedSize = FileEncode(Encoded, Source.get(), Record.Size, KindToCodec(Kind));
    // Not a failed encoding to store plain in silence: the user would never
    // learn that the temporary folder is full.
    if (FWriteFailed && PackedFile) throw Exception("テンポラリファイル" + Temp.Name + "に書き込めません。");
    if (Kind == ckBrenvikLE || Kind == ckBrenvikMini) Kind = ckBrenvik;
    if (PackedSize > 0 && (!SmallerOnly || PackedSize < Record.Size)) {
      Source.reset();
      Encoded->Seek(0, soFromBeginning);
      Packed = Encoded;
    } else {
      PackedFile.reset();
      Source->Seek(0, soFromBeginning);
      Kind = ckNon;
    }
  }

  Record.Comp = int8_t(Kind);
  Record.IsCrc = 1;
  Record.DSize = Packed ? PackedSize : Record.Size;
  TStream* Data = Packed ? Packed : Source.get();
  FStream->Seek(OxHeaderSize + int64_t(FHeader.DataSize), soFromBeginning);
  int Padded = 0;
  if (!FileCopy(FStream, Data, Record.DSize, Kind == ckNot, Record.Crc) || !WritePadding(Record.DSize, Padded))
    return false;
  AppendRecord(Record, Padded);
  return true;
}

bool TOxPack::AddPack(const std::string& Name, TOxPack* Src, const std::string& SrcName) {
  if (FReadOnly || !Opened() || !Src || Src == this) return false;
  return Guarded(false, [&] {
    if (!NameIsFree(Name)) return false;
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
  std::memset(R.Name, 0, sizeof R.Name);
  std::memset(R.Ext, 0, sizeof R.Ext);
  FNameIndexValid = false;  // a later record of the same name may now be the first
  FModified = true;
  return true;
}

bool TOxPack::MakeTempFile(std::string& Name) const {
  const std::string Folder = os::TempFolder();
  if (Folder.empty()) return false;
  // Creating the file is what reserves the name: a name only tested for
  // could be taken by another writer before this one creates it, and both
  // would then compress into the same file.
  for (int I = 0; I < 1000; ++I) {
    char Leaf[32];
    std::snprintf(Leaf, sizeof Leaf, "OxTmp%03d.OxPack", I);
    switch (os::FileCreateNew(Folder + Leaf)) {
      case os::nfCreated:
        Name = Folder + Leaf;
        return true;
      case os::nfExists:
        continue;
      case os::nfFailed:
        return false;
    }
  }
  return false;
}

int TOxPack::FileEncode(TStream* Out, TStream* In, int Size, int Codec) {
  DoProgress(0);
  FReadStream = In;
  FWriteStream = Out;
  FWriteFailed = false;
  if (!FEncoders) FEncoders.reset(new (std::nothrow) TCodecEncoders);
  if (!FEncoders) return 0;
  int OutSize = 0;
  if (!FEncoders->Encode(Codec, Size, TCodecIOCallBack::Bind<&TOxPack::CallBackRead>(*this),
                         TCodecIOCallBack::Bind<&TOxPack::CallBackWrite>(*this),
                         TCodecProgressCallBack::Bind<&TOxPack::CallBackProgress>(*this), OutSize))
    return 0;
  return OutSize;
}

bool TOxPack::PackCopy(TStream* Out, TOxPack* Src, OxFILE* File, int Count, uint16_t& Crc) {
  return CopyInChunks(Out, Count, false, Crc,
                      [&](uint8_t* Buffer, int N) { return Src->Oxfread(Buffer, unsigned(N), 1, File) == 1; });
}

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
  return StreamWrite(FStream, Tail, 2) && Whole;
}
