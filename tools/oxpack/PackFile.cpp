/*
 * Opens, checks and decodes packs for the commands, and turns refusals by the pack library into
 * one-line messages. A pack is opened through OpenForReading, OpenForWriting or CreateNew; the
 * first two end in Opened, which keeps the header that the later bounds and layout checks measure
 * against. CheckAll runs RecordProblem and then a trial decode on each live record, and
 * OpenForWriting uses it to refuse a damaged pack before anything is changed. Checks return their
 * findings as text, empty for none, while failures to open or finish are thrown as EOxFailure.
 */
#include "PackFile.h"

#include "Names.h"
#include "Files.h"
#include "Text.h"

#include "Exception.h"
#include "Sfxstream.h"
#include "Streams.h"
#include "os/Files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace {

// Decodes entry `RawName` into `Sink`; "" when it gives exactly `Size`
// bytes, otherwise what went wrong.
std::string DecodeInto(TOxPack& Pack, const std::string& RawName, int Size, TOxCountStream& Sink) {
  // An exception from the library becomes text here, so CheckAll can report one bad entry and go
  // on to the next.
  try {
    if (!Pack.OxfopenToStream(&Sink, RawName, true)) return "the stored bytes cannot be decoded";
  } catch (const Exception&) {
    return "the stored bytes cannot be read";
  }
  // Catches a decoder that stops early without an error: 90 bytes written for a Size of 100 gives
  // "decodes to 90 bytes, not 100".
  if (Sink.Written() != Size)
    return "decodes to " + std::to_string(Sink.Written()) + " bytes, not " + std::to_string(Size);
  return "";
}

}  // namespace

TOxPackFile::TOxPackFile(TOxContext& Context) : FContext(Context), FPack(std::make_unique<TOxPack>()) {
  FPack->CrcMode = cmNon;  // CRCs are checked explicitly, without message boxes
  // The callback runs inside long library calls, which lets an interrupt stop them part way. It
  // holds `this`, so it must not be called once the object is gone.
  FPack->OnProgress = [this](TComponent*) {
    ThrowIfInterrupted();
    FContext.Progress.Update(FPack->Progress());
  };
}

// A pack still open here was abandoned on a failure or an interrupt:
// whatever EndPack writes goes to a temporary file that is removed anyway,
// and an interrupt must not be raised again from a destructor.
TOxPackFile::~TOxPackFile() { FPack->OnProgress = nullptr; }

bool TOxPackFile::ReadFileHeader(const std::string& Path, int64_t At, TOxPackHeader& Header) {
  try {
    TFileStream File(Path, fmOpenRead | fmShareDenyNone);
    uint8_t Bytes[OxHeaderSize];
    // With fewer than OxHeaderSize bytes left at At the read comes up short; the result is false
    // and Header keeps its old value.
    if (File.Seek(At, soFromBeginning) != At || File.Read(Bytes, OxHeaderSize) != OxHeaderSize) return false;
    Header = ReadHeader(Bytes);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The tests run from the broadest cause to the narrowest, each relying on the earlier ones having
// passed. The last answer is reached by elimination.
std::string TOxPackFile::WhyNotAPack(const std::string& Path, const std::string& Shown) {
  std::error_code Error;
  if (!std::filesystem::exists(PathFromUtf8(Path), Error)) return Shown + ": no such file";
  try {
    TFileStream Probe(Path, fmOpenRead | fmShareDenyNone);
  } catch (const Exception&) {
    return CannotReadText(Shown);
  }
  // Has to precede the version test, which would take the executable's first bytes for a pack
  // header. ReadOnly tells the callers apart: OpenForWriting has cleared it, and OpenForReading
  // has already looked for an appended pack in vain.
  if (IsExecutable(Path))
    return Shown + (FPack->ReadOnly() ? " is an executable with no pack appended to it"
                                      : " is an executable: the pack appended to it can be read, not changed "
                                        "(build the installer again)");
  TOxPackHeader Header;
  if (!ReadFileHeader(Path, 0, Header)) return Shown + ": not a pack: shorter than the 16-byte header";
  if (TableRecordSize(Header.Version) == 0) {
    // Six characters and the terminator for a version up to 0xFFFF, so 8 bytes hold it.
    char Version[8];
    std::snprintf(Version, sizeof Version, "0x%04X", Header.Version);
    return Shown + ": not a pack of a known version (version field " + Version + ")";
  }
  if (Header.DataSize < 0 || Header.FileNum < 0) return Shown + ": damaged: negative sizes in the header";
  return Shown + ": damaged: the file is shorter than its header says";
}

bool TOxPackFile::IsExecutable(const std::string& Path) {
  TOxPackHeader Header;
  return ReadFileHeader(Path, 0, Header) && Header.Magic[0] == 'M' && Header.Magic[1] == 'Z';
}

bool TOxPackFile::OpenAppendedPack(const std::string& Path) {
  if (!IsExecutable(Path)) return false;
  try {
    FSfxStream = std::make_unique<TSFXStream>(Path);
  } catch (const Exception&) {
    return false;
  }
  // An offset of 0 means no payload was found. FPayloadOffset is set only after the load succeeds,
  // so for a plain pack it stays 0 and Opened reads the header from the start of the file.
  if (FSfxStream->PayloadOffset() == 0 || !FPack->LoadPackStream(FSfxStream.get())) {
    FSfxStream.reset();
    return false;
  }
  FPayloadOffset = FSfxStream->PayloadOffset();
  return true;
}

void TOxPackFile::Opened() {
  if (!ReadFileHeader(FPath, FPayloadOffset, FFileHeader)) throw EOxFailure(CannotReadText(FShown));
}

void TOxPackFile::OpenForReading(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  FPath = Path;
  if (IsFolder(Path)) throw EOxFailure(FolderGivenText(Shown));
  // The order matters: the appended pack is looked for only when LoadPack refuses the file as a
  // plain pack.
  if (!FPack->LoadPack(Path) && !OpenAppendedPack(Path)) throw EOxFailure(WhyNotAPack(Path, Shown));
  Opened();
}

void TOxPackFile::OpenForWriting(const std::string& Path, const std::string& Shown) {
  FShown = Shown;
  FPath = Path;
  FTempFolder = std::make_unique<TOxTempFolder>();
  // Cleared before the load, because WhyNotAPack reads this flag to choose its message for an
  // executable.
  FPack->SetReadOnly(false);
  if (!FPack->LoadPack(Path)) throw EOxFailure(WhyNotAPack(Path, Shown));
  Opened();
  // Finishing writes a new pack CRC over whatever the table holds, which
  // would make damage to it undetectable from then on: what verify refuses
  // is refused here, by the same check.
  std::string First;
  // CheckAll goes on after the first problem, so the count is complete while First keeps the one
  // to quote. The ratio is the default whatever the command line says.
  const int Problems = CheckAll(DefaultMaxRatio, [&](const std::string& Problem) {
    if (First.empty()) First = Problem;
  });
  // One problem ends the message with "(see 'oxpack verify')", three with "(3 problems in all; see
  // 'oxpack verify')".
  if (Problems > 0)
    throw EOxFailure(Shown + " is damaged and is left as it is: " + First +
                     (Problems > 1 ? " (" + std::to_string(Problems) + " problems in all" : " (") +
                     (Problems > 1 ? "; " : "") + "see 'oxpack verify')");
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
  // Drops an error left by an earlier file operation, so it is not taken for the reason EndPack
  // failed.
  os::ClearFileError();
  if (!FPack->EndPack()) throw EOxFailure(CannotWriteText(FShown));
}

int TOxPackFile::Count() { return FPack->GetFileNum(); }

int64_t TOxPackFile::DataSize() { return FFileHeader.DataSize; }

TOxFileTable3 TOxPackFile::Record(int Index) {
  TOxFileTable3 Entry;
  FPack->GetRecord(Index, Entry);
  return Entry;
}

int TOxPackFile::Find(const std::string& RawName) { return FPack->CheckFileName(RawName); }

int TOxPackFile::FindSameName(const std::string& RawName) {
  // Keys are compared, not raw bytes, so a differently spelled name can match where Find gives -1.
  // Each call scans the table up to the first match.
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
  // With no CRC to go by, a decode into a sink without a file looks for damage before Out gets a
  // byte. The price is that such an entry is decoded twice.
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

int MaxRatioOption(const TOxParsedArgs& Args) {
  const std::optional<std::string> Text = Args.Value("max-ratio");
  const int Ratio = Text ? ParseCount(*Text, "--max-ratio") : DefaultMaxRatio;
  // With a ratio of 0, RecordProblem would refuse every compressed entry whose size is above 0.
  if (Ratio == 0) throw EOxUsage("--max-ratio must be at least 1");
  return Ratio;
}

std::string RawName(const TOxFileTable3& Record) { return FTDisplayName(Record); }

std::string EntryLabel(int Index, const TOxFileTable3& Record) {
  return "entry " + std::to_string(Index) + " '" + ShownName(RawName(Record)) + "'";
}

std::string TOxPackFile::NameProblem(const std::string& Raw) {
  bool Decoded;
  // The check works on the decoded name because the second byte of a Shift-JIS character can be
  // 0x5C, the code of a backslash, and would look like a path separator in the raw bytes.
  std::string Name = DecodeEntryName(Raw, Decoded);
  if (!Decoded) return "its name is not valid Shift-JIS";
  std::string Reason = UnsafeNameReason(Name);
  return Reason.empty() ? "" : "its name " + Reason;
}

std::map<std::string, int>& TOxPackFile::FirstByName() {
  if (!FFirstByNameMade) {
    for (int I = 0; I < Count(); ++I) {
      TOxFileTable3 Entry = Record(I);
      // emplace keeps the index already there: if records 2 and 5 share a key, 2 stays and
      // RecordProblem(5) finds the duplicate. The map is built once and not refreshed when the
      // table changes.
      if (!Entry.IsDeleted() && NameProblem(RawName(Entry)).empty())
        FFirstByName.emplace(EntryNameKey(RawName(Entry)), I);
    }
    FFirstByNameMade = true;
  }
  return FFirstByName;
}

std::string TOxPackFile::RecordProblem(int Index, int MaxRatio) {
  const TOxFileTable3 Entry = Record(Index);
  // Stands first because the later checks use these numbers. Offset 90 with DSize 20 ends at 110
  // and fails in a data area of 100; the sum is made in 64 bits so that it cannot wrap.
  if (Entry.Offset < 0 || Entry.DSize < 0 || Entry.Size < 0 ||
      int64_t(Entry.Offset) + Entry.DSize > DataSize())
    return "its stored bytes lie outside the data area";
  if (FPack->SharesStoredBytes(Index))
    return "its stored bytes overlap another record's, which no writer makes: the pack is damaged";
  const bool Compressed = Entry.Comp == ckQuorrel || Entry.Comp == ckBrenvik;
  // At a ratio of 3000, 10 stored bytes may claim up to 30,000 decoded ones, and 30,001 is
  // refused. An entry with no stored bytes is treated as having one.
  if (Compressed && int64_t(Entry.Size) > int64_t(MaxRatio) * std::max(Entry.DSize, 1))
    return "it would decode to " + std::to_string(Entry.Size) + " bytes, more than " + std::to_string(MaxRatio) +
           " times its " + std::to_string(Entry.DSize) +
           " stored bytes: damaged, or made to fill the disk (--max-ratio lets it through)";
  const std::string Raw = RawName(Entry);
  const std::string Problem = NameProblem(Raw);
  if (!Problem.empty()) return Problem;
  // `at` throws for a missing key, so this must stay behind the NameProblem test: FirstByName
  // leaves out the names that fail it, and deleted records.
  if (FirstByName().at(EntryNameKey(Raw)) != Index) return "an earlier entry has the same name";
  if (!FPack->VerifyFileCrc(Index)) return "CRC mismatch";
  return "";
}

// A current header damaged into a legacy version fails this check, as the
// pack CRC would follow the shorter table.
std::string TOxPackFile::LegacyLayoutProblem() {
  const TOxPackHeader& Header = FFileHeader;
  if (Header.Version >= OxVersionNew) return "";
  const int64_t Expected =
      OxHeaderSize + int64_t(Header.DataSize) + int64_t(TableRecordSize(Header.Version)) * Header.FileNum;
  std::error_code Error;
  // The image in front of an appended pack does not count: in a file of 5,000 bytes with the pack
  // at 4,000, Actual is 1,000.
  const auto Actual = int64_t(std::filesystem::file_size(PathFromUtf8(FPath), Error)) - FPayloadOffset;
  if (Error || Actual == Expected) return "";
  return "the file is longer than its header and table say (" + std::to_string(Actual - Expected) +
         " extra bytes): the header may be damaged";
}

int TOxPackFile::CheckAll(int MaxRatio, const std::function<void(const std::string&)>& Report) {
  int Problems = 0;
  auto Found = [&](const std::string& Problem) {
    Report(Problem);
    ++Problems;
  };
  FContext.Progress.Start("verify " + FShown);
  if (!FPack->VerifyPackCrc()) Found("pack CRC mismatch: the header, the table or the data area is damaged");
  if (const std::string Layout = LegacyLayoutProblem(); !Layout.empty()) Found(Layout);
  for (int I = 0; I < Count(); ++I) {
    // Asked once per record too, so that an interrupt is noticed between entries and not just when
    // the library reports progress.
    ThrowIfInterrupted();
    const TOxFileTable3 Entry = Record(I);
    if (Entry.IsDeleted()) continue;
    if (const std::string Problem = RecordProblem(I, MaxRatio); !Problem.empty()) {
      Found(EntryLabel(I, Entry) + ": " + Problem);
      // A refused record is not decoded, as its bounds or claimed size may be wrong. Each record
      // therefore adds at most one problem to the count.
      continue;
    }
    FContext.Progress.Start("verify " + ShownName(RawName(Entry)));
    if (const std::string Problem = DecodeProblem(RawName(Entry), Entry.Size); !Problem.empty())
      Found(EntryLabel(I, Entry) + ": " + Problem);
  }
  return Problems;
}
