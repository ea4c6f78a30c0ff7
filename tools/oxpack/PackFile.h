#pragma once
// One pack opened by a command: the pack library's component with the tool's
// progress bar attached, and its failures turned into EOxFailure.

#include "CommandLine.h"
#include "Files.h"

#include "OxFormat.h"
#include "Oxpack.h"

#include <cstdio>
#include <memory>
#include <string>

class TOxPackFile {
 public:
  explicit TOxPackFile(TOxContext& Context);
  ~TOxPackFile();
  TOxPackFile(const TOxPackFile&) = delete;
  TOxPackFile& operator=(const TOxPackFile&) = delete;

  // `Path` is the file to open; messages name `Shown`, the pack the user gave.
  void OpenForReading(const std::string& Path, const std::string& Shown);
  void OpenForWriting(const std::string& Path, const std::string& Shown);
  void CreateNew(const std::string& Path, const std::string& Shown);
  // Writes header, table and pack CRC; EOxFailure if any of it fails.
  void Finish();

  const std::string& Shown() const { return FShown; }
  // The header as it stands in the file (the library keeps the version it
  // rewrites to); false when it cannot be read.
  bool ReadFileHeader(const std::string& Path, TOxPackHeader& Header);
  int Count();
  TOxFileTable3 Record(int Index);
  // The table index of a raw name, or -1.
  int Find(const std::string& RawName);
  // The first live record whose name Windows takes for the same file name as
  // `RawName` (EntryNameKey), or -1.
  int FindSameName(const std::string& RawName);
  TOxPack& Pack() { return *FPack; }

  // Writes the decoded content of entry `RawName` to `Out` as it is decoded,
  // so no memory of its size is needed; "" when all of it went, otherwise
  // what went wrong, and `WriteFailed` set when `Out` refused bytes. Damage is
  // found before anything is written: by the CRC, or for an entry without one
  // by decoding it once without output. Only stored bytes that match their
  // CRC yet do not decode fail part way.
  std::string WriteContent(const std::string& RawName, std::FILE* Out, bool& WriteFailed);
  // Decodes entry `RawName` without keeping the content; "" when it gives
  // exactly `Size` bytes, otherwise what went wrong.
  std::string DecodeProblem(const std::string& RawName, int Size);

 private:
  // Why LoadPack refused `Path`, read from its header.
  std::string WhyNotAPack(const std::string& Path);

  TOxContext& FContext;
  // Made for writing, before the pack and so gone only after it.
  std::unique_ptr<TOxTempFolder> FTempFolder;
  std::unique_ptr<TOxPack> FPack;
  std::string FShown;
};
