/*
 * Wraps one pack library object for the commands. A pack is opened for reading, opened for writing
 * or created; entries are then looked up by raw name or index, and a written pack ends with
 * Finish. Library refusals become EOxFailure, while problems with a single entry come back as text
 * so that a caller can carry on with the next one.
 */
#include "OxPackFile.h"

#include "OxErrors.h"
#include "OxNames.h"
#include "OxPaths.h"

#include "platform/Exception.h"

#include <cstdio>
#include <filesystem>

TOxPackFile::TOxPackFile(TOxContext& context) : FContext(context), FPack(std::make_unique<TOxPack>()) {
  FPack->CrcMode = cmNon;  // CRCs are checked explicitly, without message boxes
  // The callback holds this object's address, which stays valid because the class cannot be copied
  // and owns the pack.
  FPack->OnProgress = [this](TComponent*) { FContext.Progress.Update(FPack->Progress()); };
}

// A pack still open here was abandoned on a failure: whatever EndPack writes
// goes to a temporary file that is removed anyway.
TOxPackFile::~TOxPackFile() = default;

bool TOxPackFile::ReadFileHeader(const std::string& path, TOxPackHeader& header) {
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    uint8_t bytes[OxHeaderSize];
    if (file.Read(bytes, OxHeaderSize) != OxHeaderSize) return false;
    header = ReadHeader(bytes);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::string TOxPackFile::WhyNotAPack(const std::string& path) {
  std::error_code error;
  // The error_code overloads report trouble through the argument instead of throwing, so a path
  // that cannot be examined still ends in a message.
  if (!std::filesystem::exists(PathFromUtf8(path), error)) return "no such file";
  if (std::filesystem::is_directory(PathFromUtf8(path), error)) return "it is a folder";
  TOxPackHeader header;
  if (!ReadFileHeader(path, header)) return "not a pack: shorter than the 16-byte header, or unreadable";
  // A record size of 0 marks a version the format code does not know. This comes before the size
  // checks, as the other fields mean little in an unknown layout.
  if (TableRecordSize(header.Version) == 0) {
    char version[8];
    std::snprintf(version, sizeof version, "0x%04X", header.Version);
    return std::string("not a pack of a known version (version field ") + version + ")";
  }
  if (header.DataSize < 0 || header.FileNum < 0) return "damaged: negative sizes in the header";
  // Reached by elimination, once the header reads well, the version is known and neither count is
  // negative.
  return "damaged: the file is shorter than its header says";
}

void TOxPackFile::OpenForReading(const std::string& path, const std::string& shown) {
  FShown = shown;
  if (!FPack->LoadPack(path)) throw EOxFailure(shown + ": " + WhyNotAPack(path));
}

void TOxPackFile::OpenForWriting(const std::string& path, const std::string& shown) {
  FShown = shown;
  FTempFolder = std::make_unique<TOxTempFolder>();
  FPack->SetReadOnly(false);
  if (!FPack->LoadPack(path)) throw EOxFailure(shown + ": " + WhyNotAPack(path));
  // Finishing writes a new pack CRC over whatever the table holds, which
  // would make damage to it undetectable from then on.
  FContext.Progress.Start("check " + shown);
  // Checked before the caller can change anything, so a refused pack has not been modified by a
  // command.
  if (!FPack->VerifyPackCrc())
    throw EOxFailure(shown + " is damaged (pack CRC mismatch) and is left as it is; see 'oxpack verify'");
}

void TOxPackFile::CreateNew(const std::string& path, const std::string& shown) {
  FShown = shown;
  FTempFolder = std::make_unique<TOxTempFolder>();
  FPack->SetReadOnly(false);
  if (!FPack->NewPack(path)) throw EOxFailure("cannot create " + shown);
}

void TOxPackFile::Finish() {
  FContext.Progress.Start("finish " + FShown);
  if (!FPack->EndPack()) throw EOxFailure("cannot write " + FShown + " completely");
}

int TOxPackFile::Count() { return FPack->GetFileNum(); }

TOxFileTable3 TOxPackFile::Record(int index) {
  TOxFileTable3 record;
  FPack->GetRecord(index, record);
  return record;
}

int TOxPackFile::Find(const std::string& rawName) { return FPack->CheckFileName(rawName); }

int TOxPackFile::FindSameName(const std::string& rawName) {
  // The wanted key is computed once, but each live record's name is decoded and folded on every
  // call, so the cost grows with the table. Deleted records are skipped and their names can be
  // used again.
  const std::string key = EntryNameKey(rawName);
  for (int i = 0; i < Count(); ++i) {
    TOxFileTable3 record = Record(i);
    if (!record.IsDeleted() && EntryNameKey(FTDisplayName(record)) == key) return i;
  }
  return -1;
}

std::string TOxPackFile::WriteContent(const std::string& rawName, TOxCountStream& out) {
  const int Index = Find(rawName);
  if (Index < 0) return "no such entry";
  const TOxFileTable3 Entry = Record(Index);
  if (!FPack->VerifyFileCrc(Index)) return "CRC mismatch: the stored bytes are damaged";
  if (Entry.IsCrc == 0) {
    // This trial sink has no C stream behind it, so a decoding problem shows up before out
    // receives a byte.
    TOxCountStream Check;
    const std::string Problem = DecodeProblem(rawName, Entry.Size, Check);
    if (!Problem.empty()) return Problem;
  }
  return DecodeProblem(rawName, Entry.Size, out);
}

std::string TOxPackFile::DecodeProblem(const std::string& rawName, int size, TOxCountStream& sink) {
  try {
    if (!FPack->OxfopenToStream(&sink, rawName, true)) return "the stored bytes cannot be decoded";
  } catch (const Exception&) {
    return "the stored bytes cannot be read";
  }
  // Written() is the sink's running total, so each call needs a fresh sink: one that already
  // counted 10 bytes would report 15 for a sound 5-byte entry. A refused write also lowers the
  // total; the sink's WriteFailed tells that case apart.
  if (sink.Written() != size)
    return "decodes to " + std::to_string(sink.Written()) + " bytes, not " + std::to_string(size);
  return "";
}
