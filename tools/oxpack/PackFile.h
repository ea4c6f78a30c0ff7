#pragma once
// One pack opened by a command: the pack library's component with the tool's
// progress bar attached, and its failures turned into EOxFailure.

#include "CommandLine.h"
#include "Files.h"

#include "OxFormat.h"
#include "Oxpack.h"
#include "Sfxstream.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

// An entry that claims more than this many times its stored size is not
// decoded unless the user allows it (--max-ratio): the most any codec of
// this tool makes is the LZ codec's 2,621 times, on a run of one byte, so
// only damage, or a pack made to fill the disk, claims more.
constexpr int DefaultMaxRatio = 3000;

// The --max-ratio of a command, or DefaultMaxRatio.
int MaxRatioOption(const TOxParsedArgs& Args);

// The raw name of a record, and "entry 3 'a.txt'" for messages.
std::string RawName(const TOxFileTable3& Record);
std::string EntryLabel(int Index, const TOxFileTable3& Record);

class TOxPackFile {
 public:
  explicit TOxPackFile(TOxContext& Context);
  ~TOxPackFile();
  TOxPackFile(const TOxPackFile&) = delete;
  TOxPackFile& operator=(const TOxPackFile&) = delete;

  // `Path` is the file to open; messages name `Shown`, the pack the user gave.
  // For reading, a self-extracting installer is read too: the pack appended
  // to it, found as the installer finds it.
  void OpenForReading(const std::string& Path, const std::string& Shown);
  void OpenForWriting(const std::string& Path, const std::string& Shown);
  void CreateNew(const std::string& Path, const std::string& Shown);
  // Writes header, table and pack CRC; EOxFailure if any of it fails.
  void Finish();

  const std::string& Shown() const { return FShown; }
  // The header as it stands in the file at At (the library keeps the version
  // it rewrites to); false when it cannot be read.
  static bool ReadFileHeader(const std::string& Path, int64_t At, TOxPackHeader& Header);
  int Count();
  // The length of the data area: where the next entry's bytes go.
  int64_t DataSize();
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

  // What is wrong with live record `Index` before its content is looked at;
  // "" when nothing is: stored bytes outside the data area or shared with
  // another record, a size past `MaxRatio` times the stored size, a name that
  // cannot be a file name or that an earlier entry has, a CRC mismatch.
  std::string RecordProblem(int Index, int MaxRatio);
  // Every problem of the pack, each given to `Report` as one line: the pack
  // CRC, a legacy layout that does not account for the whole file, and for
  // every live record RecordProblem and then its decoding. Returns how many.
  // verify reports them; add, delete and copy refuse a pack that has any.
  int CheckAll(int MaxRatio, const std::function<void(const std::string&)>& Report);

 private:
  // Why LoadPack refused `Path`, read from its header: a message naming
  // `Shown`.
  std::string WhyNotAPack(const std::string& Path, const std::string& Shown);
  // Whether the file starts as a Windows executable does.
  static bool IsExecutable(const std::string& Path);
  // Opens the pack appended to the executable `Path`; false when it has none.
  bool OpenAppendedPack(const std::string& Path);
  // Keeps the header of the pack just opened.
  void Opened();

  // Why a record's name cannot be a file name in the extraction folder; ""
  // when it can.
  static std::string NameProblem(const std::string& Raw);
  // The first record of each name Windows takes for one (EntryNameKey),
  // made at the first RecordProblem.
  std::map<std::string, int>& FirstByName();
  // For versions 0x0100 and 0x0200, which have no CRCs: that the header and
  // table account for the whole file; "" when they do.
  std::string LegacyLayoutProblem();

  TOxContext& FContext;
  std::string FPath;  // the file opened
  TOxPackHeader FFileHeader;  // as it stands in the file
  // Where the pack starts in the file: past the image of a self-extracting
  // installer, whose stream outlives the pack read from it.
  int64_t FPayloadOffset = 0;
  std::unique_ptr<TSFXStream> FSfxStream;
  std::map<std::string, int> FFirstByName;
  bool FFirstByNameMade = false;
  // Made for writing, before the pack and so gone only after it.
  std::unique_ptr<TOxTempFolder> FTempFolder;
  std::unique_ptr<TOxPack> FPack;
  std::string FShown;
};
