#include "OxEncodedFile.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "Exception.h"
#include "OxCodecs.h"
#include "OxFormat.h"
#include "OxPackInternal.h"
#include "os/Files.h"
#include "os/NewFile.h"
#include "os/Shell.h"

namespace {

// A file that cannot be opened or created raises the pack's own message.
std::unique_ptr<TFileStream> OpenFileStream(const std::string& Path, uint16_t Mode) {
  try {
    return std::make_unique<TFileStream>(Path, Mode);
  } catch (const EStreamError&) {
    throw Exception(OxCannotOpenText(Path));
  }
}

// A stream's exception counts as nothing moved: the codec then fails.
bool Transfer(int64_t Moved, int Count) { return Moved == Count; }

}  // namespace

// ---------------------------------------------------------------------------

TOxEncodedFile::TOxEncodedFile() = default;

TOxEncodedFile::~TOxEncodedFile() { Close(); }

void TOxEncodedFile::Close() {
  FSource.reset();
  FPackedFile.reset();
  if (!FTempName.empty()) os::FileDelete(FTempName);
  FTempName.clear();
  FStored = nullptr;
}

void TOxEncodedFile::Open(const std::string& SrcPath) {
  Close();
  FMemory.SetSize(0);
  FSourcePath = SrcPath;
  FSource = OpenFileStream(SrcPath, fmOpenRead | fmShareDenyWrite);
  const int64_t Size = FSource->Size();
  // Sizes and offsets are signed 32-bit in the table, and the data is padded to 16.
  if (Size > INT32_MAX - 16) throw Exception(OxTooLargeText(SrcPath));
  FSize = int(Size);
  FStoredSize = FSize;
  FKind = ckNon;
  os::FileGetLastWriteTime(FSource->Handle(), FTime);
  FStored = FSource.get();
}

TStream& TOxEncodedFile::Stored() {
  FStored->Seek(0, soFromBeginning);
  return *FStored;
}

// ---------------------------------------------------------------------------

TOxEntryEncoder::TOxEntryEncoder() = default;

TOxEntryEncoder::~TOxEntryEncoder() = default;

void TOxEntryEncoder::Encode(TOxEncodedFile& File, int Kind, bool SmallerOnly, int MemoryLimit) {
  if (File.FSize == 0 || KindToCodec(Kind) < 0) {
    // Nothing to encode; a complemented entry is complemented while copied.
    File.FKind = File.FSize == 0 ? ckNon : Kind;
    return;
  }
  TStream* Encoded = &File.FMemory;
  if (File.FSize <= MemoryLimit) {
    File.FMemory.SetSize(0);
  } else {
    if (!OxMakeTempFile(File.FTempName)) {
      File.FTempName.clear();
      throw Exception("テンポラリファイルが作れません。");
    }
    // Opened as OxMakeTempFile made it, empty: truncating it again would
    // make some file systems write it out to disk when it is closed.
    File.FPackedFile = OpenFileStream(File.FTempName, fmOpenReadWrite | fmShareDenyWrite);
    Encoded = File.FPackedFile.get();
  }
  File.FSource->Seek(0, soFromBeginning);
  const int PackedSize = EncodeStream(Encoded, File.FSource.get(), File.FSize, KindToCodec(Kind));
  // Not a failed encoding to store plain in silence: the user would never
  // learn that the temporary folder is full.
  if (FWriteFailed && File.FPackedFile) throw Exception("テンポラリファイル" + File.FTempName + "に書き込めません。");
  if (PackedSize > 0 && (!SmallerOnly || PackedSize < File.FSize)) {
    File.FSource.reset();
    File.FStored = Encoded;
    File.FStoredSize = PackedSize;
    File.FKind = Kind == ckBrenvikLE || Kind == ckBrenvikMini ? ckBrenvik : Kind;
  } else {
    File.FPackedFile.reset();
    if (!File.FTempName.empty()) os::FileDelete(File.FTempName);
    File.FTempName.clear();
    File.FKind = ckNon;
  }
}

int TOxEntryEncoder::EncodeStream(TStream* Out, TStream* In, int Size, int Codec) {
  CallBackProgress(0);
  FRead = In;
  FWrite = Out;
  FWriteFailed = false;
  if (!FEncoders) FEncoders.reset(new (std::nothrow) TCodecEncoders);
  if (!FEncoders) return 0;
  int OutSize = 0;
  if (!FEncoders->Encode(Codec, Size, TCodecIOCallBack::Bind<&TOxEntryEncoder::CallBackRead>(*this),
                         TCodecIOCallBack::Bind<&TOxEntryEncoder::CallBackWrite>(*this),
                         TCodecProgressCallBack::Bind<&TOxEntryEncoder::CallBackProgress>(*this), OutSize))
    return 0;
  return OutSize;
}

bool TOxEntryEncoder::CallBackRead(unsigned char* Buffer, int Count) {
  try {
    return Transfer(FRead->Read(Buffer, Count), Count);
  } catch (const std::exception&) {
    return false;
  }
}

bool TOxEntryEncoder::CallBackWrite(unsigned char* Buffer, int Count) {
  bool Written = false;
  try {
    Written = Transfer(FWrite->Write(Buffer, Count), Count);
  } catch (const std::exception&) {
  }
  FWriteFailed = FWriteFailed || !Written;
  return Written;
}

void TOxEntryEncoder::CallBackProgress(int Percent) {
  if (OnProgress) OnProgress(Percent);
}

// ---------------------------------------------------------------------------

bool OxMakeTempFile(std::string& Name) {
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
