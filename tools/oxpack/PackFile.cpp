#include "PackFile.h"

#include "Names.h"
#include "Text.h"

#include "Exception.h"
#include "Streams.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace {

// A stream that counts the bytes written to it and keeps none of them,
// passing them on to a C stream when given one: verify decodes every entry
// into one, and cat decodes an entry through one to stdout, so neither needs
// memory of the size of an entry.
class TOxCountStream : public TStream {
 public:
  // `PassTo`: where the bytes go; null drops them.
  explicit TOxCountStream(std::FILE* PassTo = nullptr) : FPassTo(PassTo) {}

  int64_t Read(void*, int64_t) override { return 0; }
  // The bytes taken: all of them, or fewer when the C stream refused some.
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    int64_t Taken = Count;
    if (FPassTo) Taken = int64_t(std::fwrite(Buffer, 1, size_t(Count), FPassTo));
    if (Taken < Count) FWriteFailed = true;
    FWritten += Taken;
    return Taken;
  }
  // Positions are not kept; writers here only ever append.
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  int64_t Size() override { return FWritten; }
  void SetSize(int64_t) override {}

  int64_t Written() const { return FWritten; }
  // Whether the C stream refused a write.
  bool WriteFailed() const { return FWriteFailed; }

 private:
  std::FILE* FPassTo;
  int64_t FWritten = 0;
  bool FWriteFailed = false;
};

// Decodes entry `RawName` into `Sink`; "" when it gives exactly `Size`
// bytes, otherwise what went wrong.
std::string DecodeInto(TOxPack& Pack, const std::string& RawName, int Size, TOxCountStream& Sink) {
  try {
    if (!Pack.OxfopenToStream(&Sink, RawName, true)) return "the stored bytes cannot be decoded";
  } catch (const Exception&) {
    return "the stored bytes cannot be read";
  }
  if (Sink.Written() != Size)
    return "decodes to " + std::to_string(Sink.Written()) + " bytes, not " + std::to_string(Size);
  return "";
}

}  // namespace

TOxPackFile::TOxPackFile(TOxContext& Context) : FContext(Context), FPack(std::make_unique<TOxPack>()) {
  FPack->CrcMode = cmNon;  // CRCs are checked explicitly, without message boxes
  FPack->OnProgress = [this](TComponent*) { FContext.Progress.Update(FPack->Progress()); };
}

// A pack still open here was abandoned on a failure: whatever EndPack writes
// goes to a temporary file that is removed anyway.
TOxPackFile::~TOxPackFile() = default;

bool TOxPackFile::ReadFileHeader(const std::string& Path, TOxPackHeader& Header) {
  try {
    TFileStream File(Path, fmOpenRead | fmShareDenyNone);
    uint8_t Bytes[OxHeaderSize];
    if (File.Read(Bytes, OxHeaderSize) != OxHeaderSize) return false;
    Header = ReadHeader(Bytes);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::string TOxPackFile::WhyNotAPack(const std::string& Path) {
  std::error_code Error;
  if (!std::filesystem::exists(PathFromUtf8(Path), Error)) return "no such file";
  if (std::filesystem::is_directory(PathFromUtf8(Path), Error)) return "it is a folder";
  TOxPackHeader Header;
  if (!ReadFileHeader(Path, Header)) return "not a pack: shorter than the 16-byte header, or unreadable";
  if (TableRecordSize(Header.Version) == 0) {
    char Version[8];
    std::snprintf(Version, sizeof Version, "0x%04X", Header.Version);
    return std::string("not a pack of a known version (version field ") + Version + ")";
  }
  if (Header.DataSize < 0 || Header.FileNum < 0) return "damaged: negative sizes in the header";
  return "damaged: the file is shorter than its header says";
}

void TOxPackFile::OpenForReading(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  if (!FPack->LoadPack(Path)) throw EOxFailure(Shown + ": " + WhyNotAPack(Path));
}

void TOxPackFile::OpenForWriting(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  FTempFolder = std::make_unique<TOxTempFolder>();
  FPack->SetReadOnly(false);
  if (!FPack->LoadPack(Path)) throw EOxFailure(Shown + ": " + WhyNotAPack(Path));
  // Finishing writes a new pack CRC over whatever the table holds, which
  // would make damage to it undetectable from then on.
  FContext.Progress.Start("check " + Shown);
  if (!FPack->VerifyPackCrc())
    throw EOxFailure(Shown + " is damaged (pack CRC mismatch) and is left as it is; see 'oxpack verify'");
}

void TOxPackFile::CreateNew(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  FTempFolder = std::make_unique<TOxTempFolder>();
  FPack->SetReadOnly(false);
  if (!FPack->NewPack(Path)) throw EOxFailure("cannot create " + Shown);
}

void TOxPackFile::Finish() {
  FContext.Progress.Start("finish " + FShown);
  if (!FPack->EndPack()) throw EOxFailure("cannot write " + FShown + " completely");
}

int TOxPackFile::Count() { return FPack->GetFileNum(); }

TOxFileTable3 TOxPackFile::Record(int Index) {
  TOxFileTable3 Entry;
  FPack->GetRecord(Index, Entry);
  return Entry;
}

int TOxPackFile::Find(const std::string& RawName) { return FPack->CheckFileName(RawName); }

int TOxPackFile::FindSameName(const std::string& RawName) {
  const std::string Key = EntryNameKey(RawName);
  for (int I = 0; I < Count(); ++I) {
    TOxFileTable3 Entry = Record(I);
    if (!Entry.IsDeleted() && EntryNameKey(FTDisplayName(Entry)) == Key) return I;
  }
  return -1;
}

std::string TOxPackFile::WriteContent(const std::string& RawName, std::FILE* Out, bool& WriteFailed) {
  WriteFailed = false;
  const int Index = Find(RawName);
  if (Index < 0) return "no such entry";
  const TOxFileTable3 Entry = Record(Index);
  if (!FPack->VerifyFileCrc(Index)) return "CRC mismatch: the stored bytes are damaged";
  if (Entry.IsCrc == 0) {
    TOxCountStream Check;
    const std::string Problem = DecodeInto(*FPack, RawName, Entry.Size, Check);
    if (!Problem.empty()) return Problem;
  }
  TOxCountStream Sink(Out);
  const std::string Problem = DecodeInto(*FPack, RawName, Entry.Size, Sink);
  WriteFailed = Sink.WriteFailed();
  return Problem;
}

std::string TOxPackFile::DecodeProblem(const std::string& RawName, int Size) {
  TOxCountStream Sink;
  return DecodeInto(*FPack, RawName, Size, Sink);
}
