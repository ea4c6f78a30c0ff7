#include "PackFile.h"

#include "Names.h"
#include "Text.h"

#include "Exception.h"
#include "Streams.h"
#include "os/Files.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace {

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
  FPack->OnProgress = [this](TComponent*) {
    ThrowIfInterrupted();
    FContext.Progress.Update(FPack->Progress());
  };
}

// A pack still open here was abandoned on a failure or an interrupt:
// whatever EndPack writes goes to a temporary file that is removed anyway,
// and an interrupt must not be raised again from a destructor.
TOxPackFile::~TOxPackFile() { FPack->OnProgress = nullptr; }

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

std::string TOxPackFile::WhyNotAPack(const std::string& Path, const std::string& Shown) {
  std::error_code Error;
  if (!std::filesystem::exists(PathFromUtf8(Path), Error)) return Shown + ": no such file";
  try {
    TFileStream Probe(Path, fmOpenRead | fmShareDenyNone);
  } catch (const Exception&) {
    return CannotReadText(Shown);
  }
  TOxPackHeader Header;
  if (!ReadFileHeader(Path, Header)) return Shown + ": not a pack: shorter than the 16-byte header";
  if (TableRecordSize(Header.Version) == 0) {
    char Version[8];
    std::snprintf(Version, sizeof Version, "0x%04X", Header.Version);
    return Shown + ": not a pack of a known version (version field " + Version + ")";
  }
  if (Header.DataSize < 0 || Header.FileNum < 0) return Shown + ": damaged: negative sizes in the header";
  return Shown + ": damaged: the file is shorter than its header says";
}

void TOxPackFile::OpenForReading(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  FPath = Path;
  if (IsFolder(Path)) throw EOxFailure(FolderGivenText(Shown));
  if (!FPack->LoadPack(Path)) throw EOxFailure(WhyNotAPack(Path, Shown));
}

void TOxPackFile::OpenForWriting(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  FPath = Path;
  FTempFolder = std::make_unique<TOxTempFolder>();
  FPack->SetReadOnly(false);
  if (!FPack->LoadPack(Path)) throw EOxFailure(WhyNotAPack(Path, Shown));
  // Finishing writes a new pack CRC over whatever the table holds, which
  // would make damage to it undetectable from then on.
  FContext.Progress.Start("check " + Shown);
  if (!FPack->VerifyPackCrc())
    throw EOxFailure(Shown + " is damaged (pack CRC mismatch) and is left as it is; see 'oxpack verify'");
}

void TOxPackFile::CreateNew(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  FPath = Path;
  FTempFolder = std::make_unique<TOxTempFolder>();
  FPack->SetReadOnly(false);
  if (!FPack->NewPack(Path)) throw EOxFailure(CannotWriteText(Shown));
}

void TOxPackFile::Finish() {
  FContext.Progress.Start("finish " + FShown);
  os::ClearFileError();
  if (!FPack->EndPack()) throw EOxFailure(CannotWriteText(FShown));
}

int TOxPackFile::Count() { return FPack->GetFileNum(); }

int64_t TOxPackFile::DataSize() {
  TOxPackHeader Header;
  return ReadFileHeader(FPath, Header) ? Header.DataSize : 0;
}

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
