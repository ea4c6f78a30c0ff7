#pragma once
// One pack opened by a command: the pack library's component with the tool's
// progress bar attached, and its failures turned into EOxFailure.

#include "OxCommand.h"
#include "OxCountStream.h"
#include "OxTempFolder.h"

#include "pack/OxFormat.h"
#include "pack/Oxpack.h"

#include <memory>
#include <string>

class TOxPackFile {
public:
  explicit TOxPackFile(TOxContext& context);
  ~TOxPackFile();
  TOxPackFile(const TOxPackFile&) = delete;
  TOxPackFile& operator=(const TOxPackFile&) = delete;

  // `path` is the file to open; messages name `shown`, the pack the user gave.
  void OpenForReading(const std::string& path, const std::string& shown);
  void OpenForWriting(const std::string& path, const std::string& shown);
  void CreateNew(const std::string& path, const std::string& shown);
  // Writes header, table and pack CRC; EOxFailure if any of it fails.
  void Finish();

  const std::string& Shown() const { return FShown; }
  // The header as it stands in the file (the library keeps the version it
  // rewrites to); false when it cannot be read.
  bool ReadFileHeader(const std::string& path, TOxPackHeader& header);
  int Count();
  TOxFileTable3 Record(int index);
  // The table index of a raw name, or -1.
  int Find(const std::string& rawName);
  // The first live record whose name Windows takes for the same file name as
  // `rawName` (EntryNameKey), or -1.
  int FindSameName(const std::string& rawName);
  TOxPack& Pack() { return *FPack; }

  // Writes the decoded content of entry `rawName` to `out` as it is decoded,
  // so no memory of its size is needed; "" when all of it went, otherwise
  // what went wrong. Damage is found before anything is written: by the CRC,
  // or for an entry without one by decoding it once without output. Only
  // stored bytes that match their CRC yet do not decode fail part way.
  std::string WriteContent(const std::string& rawName, TOxCountStream& out);
  // Decodes entry `rawName` into `sink`; "" when it gives exactly `size`
  // bytes, otherwise what went wrong.
  std::string DecodeProblem(const std::string& rawName, int size, TOxCountStream& sink);

private:
  // Why LoadPack refused `path`, read from its header.
  std::string WhyNotAPack(const std::string& path);

  TOxContext& FContext;
  // Made for writing, before the pack and so gone only after it.
  std::unique_ptr<TOxTempFolder> FTempFolder;
  std::unique_ptr<TOxPack> FPack;
  std::string FShown;
};
