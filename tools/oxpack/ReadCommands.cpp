// The commands that read packs: list, extract, verify, cat.

#include "CommandLine.h"
#include "Files.h"
#include "Names.h"
#include "PackFile.h"
#include "Text.h"

#include "Exception.h"
#include "Streams.h"

#include <filesystem>
#include <map>
#include <vector>

namespace {

std::string Hex16(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "0x%04X", Value & 0xFFFF);
  return Text;
}

std::string RawName(const TOxFileTable3& Record) { return FTDisplayName(Record); }

std::string EntryLabel(int Index, const TOxFileTable3& Record) {
  return "entry " + std::to_string(Index) + " '" + ShownName(RawName(Record)) + "'";
}

void RunList(const TOxParsedArgs& Args, TOxContext& Context) {
  TOxPackFile Pack(Context);
  Pack.OpenForReading(Args.Operands[0], Args.Operands[0]);
  int Count = Pack.Count();
  bool Json = Args.Has("json");
  if (Json) {
    std::fprintf(Context.Out, "[");
  } else {
    std::fprintf(Context.Out, "%5s %10s %10s %-12s %-6s %-19s  %s\n", "index", "size", "stored", "method", "crc",
                 "time (UTC)", "name");
  }
  for (int I = 0; I < Count; ++I) {
    TOxFileTable3 Record = Pack.Record(I);
    std::string Name = ShownName(RawName(Record));
    if (Json) {
      std::fprintf(Context.Out,
                   "%s\n  {\"index\": %d, \"name\": %s, \"deleted\": %s, \"size\": %d, \"dsize\": %d, \"comp\": %d, "
                   "\"is_crc\": %s, \"crc\": %u, \"time\": %llu}",
                   I == 0 ? "" : ",", I, JsonString(Record.IsDeleted() ? "" : Name).c_str(),
                   Record.IsDeleted() ? "true" : "false", Record.Size, Record.DSize, Record.Comp,
                   Record.IsCrc ? "true" : "false", Record.Crc, static_cast<unsigned long long>(Record.Time.Ticks()));
    } else {
      std::fprintf(Context.Out, "%5d %10d %10d %-12s %-6s %-19s  %s\n", I, Record.Size, Record.DSize,
                   RecordedMethodName(Record.Comp).c_str(), Record.IsCrc ? Hex16(Record.Crc).c_str() : "-",
                   FormatFileTimeUtc(Record.Time.Ticks()).c_str(), Record.IsDeleted() ? "<deleted>" : Name.c_str());
    }
  }
  if (Json) std::fprintf(Context.Out, "%s]\n", Count == 0 ? "" : "\n");
}

// The indexes extract works on: every live record, or the named ones. Each
// name that is not in the pack is reported and counted in `Missing`.
std::vector<int> SelectEntries(TOxPackFile& Pack, const std::vector<std::string>& Names, int& Missing,
                               TOxContext& Context) {
  std::vector<int> Selected;
  Missing = 0;
  if (Names.empty()) {
    for (int I = 0; I < Pack.Count(); ++I)
      if (!Pack.Record(I).IsDeleted()) Selected.push_back(I);
    return Selected;
  }
  for (const auto& Name : Names) {
    std::string Raw;
    int Index = TryEncodeEntryName(Name, Raw) ? Pack.Find(Raw) : -1;
    if (Index < 0) {
      Context.Progress.Clear();
      std::fprintf(Context.Err, "oxpack %s: %s has no entry '%s'\n", Context.CommandName, Pack.Shown().c_str(),
                   Printable(Name).c_str());
      ++Missing;
    } else {
      Selected.push_back(Index);
    }
  }
  return Selected;
}

// Why a record's name cannot be a file name in the extraction folder; "" when
// it can.
std::string NameProblem(const std::string& Raw) {
  bool Decoded;
  std::string Name = DecodeEntryName(Raw, Decoded);
  if (!Decoded) return "its name is not valid Shift-JIS";
  std::string Reason = UnsafeNameReason(Name);
  return Reason.empty() ? "" : "its name " + Reason;
}

// The key (EntryNameKey) of every live record's name that can be a file name,
// with the first record that has it.
using TFirstByName = std::map<std::string, int>;
TFirstByName FirstByName(TOxPackFile& Pack) {
  TFirstByName First;
  for (int I = 0; I < Pack.Count(); ++I) {
    TOxFileTable3 Record = Pack.Record(I);
    if (!Record.IsDeleted() && NameProblem(RawName(Record)).empty()) First.emplace(EntryNameKey(RawName(Record)), I);
  }
  return First;
}

// What is wrong with a live record before its content is looked at; "" when
// nothing is.
std::string RecordProblem(TOxPackFile& Pack, int Index, const TOxFileTable3& Record, const TOxPackHeader& Header,
                          const TFirstByName& First) {
  if (Record.Offset < 0 || Record.DSize < 0 || Record.Size < 0 ||
      int64_t(Record.Offset) + Record.DSize > int64_t(Header.DataSize))
    return "its stored bytes lie outside the data area";
  std::string Raw = RawName(Record);
  std::string Problem = NameProblem(Raw);
  if (!Problem.empty()) return Problem;
  if (First.at(EntryNameKey(Raw)) != Index) return "an earlier entry has the same name";
  if (!Pack.Pack().VerifyFileCrc(Index)) return "CRC mismatch";
  return "";
}

// Writes one entry into `Dir`; returns the problem, or "" when it is written.
std::string ExtractEntry(TOxPackFile& Pack, int Index, const TOxPackHeader& Header, const TFirstByName& First,
                         const std::string& Dir, TOxContext& Context) {
  TOxFileTable3 Record = Pack.Record(Index);
  std::string Problem = RecordProblem(Pack, Index, Record, Header, First);
  if (!Problem.empty()) return Problem + "; not extracted";
  std::string Raw = RawName(Record);
  bool Decoded;
  std::string Name = DecodeEntryName(Raw, Decoded);

  TOxOutputFile Output(Utf8FromPath(PathFromUtf8(Dir) / PathFromUtf8(Name)));
  Context.Progress.Start("extract " + Printable(Name));
  try {
    if (!Pack.Pack().GetFile(Output.TempName(), Raw)) return "cannot be decoded or written; not extracted";
    Output.Commit();
  } catch (const Exception&) {
    return "cannot create " + Output.Target();
  } catch (const EOxFailure& E) {
    return E.what();
  }
  return "";
}

void RunExtract(const TOxParsedArgs& Args, TOxContext& Context) {
  TOxPackFile Pack(Context);
  const std::string& PackName = Args.Operands[0];
  Pack.OpenForReading(PackName, PackName);
  std::string Dir = Args.Value("directory").value_or(".");
  std::error_code Error;
  std::filesystem::create_directories(PathFromUtf8(Dir), Error);
  if (!std::filesystem::is_directory(PathFromUtf8(Dir), Error)) throw EOxFailure("cannot create the folder " + Dir);

  TOxPackHeader Header;
  if (!Pack.ReadFileHeader(PackName, Header)) throw EOxFailure(PackName + ": cannot read the header");
  int Problems = 0;
  std::vector<int> Selected =
      SelectEntries(Pack, std::vector<std::string>(Args.Operands.begin() + 1, Args.Operands.end()), Problems, Context);
  const TFirstByName First = FirstByName(Pack);
  for (int Index : Selected) {
    std::string Problem = ExtractEntry(Pack, Index, Header, First, Dir, Context);
    if (Problem.empty()) continue;
    ++Problems;
    Context.Progress.Clear();
    std::fprintf(Context.Err, "oxpack extract: %s: %s\n", EntryLabel(Index, Pack.Record(Index)).c_str(),
                 Problem.c_str());
  }
  if (Problems > 0) throw EOxReported();
}

// Versions 0x0100 and 0x0200 have no CRCs, so their one check is that the
// header and table account for the whole file. A current header damaged into
// a legacy version fails it, as the pack CRC would follow the shorter table.
std::string LegacyLayoutProblem(const std::string& PackName, const TOxPackHeader& Header) {
  int RecordSize = TableRecordSize(Header.Version);
  if (Header.Version >= OxVersionNew) return "";
  int64_t Expected = OxHeaderSize + int64_t(Header.DataSize) + int64_t(RecordSize) * Header.FileNum;
  std::error_code Error;
  auto Actual = std::filesystem::file_size(PathFromUtf8(PackName), Error);
  if (Error || int64_t(Actual) == Expected) return "";
  return "the file is longer than its header and table say (" + std::to_string(int64_t(Actual) - Expected) +
         " extra bytes): the header may be damaged";
}

void RunVerify(const TOxParsedArgs& Args, TOxContext& Context) {
  const std::string& PackName = Args.Operands[0];
  TOxPackFile Pack(Context);
  Pack.OpenForReading(PackName, PackName);
  int Problems = 0;
  auto Report = [&](const std::string& What) {
    Context.Progress.Clear();
    std::fprintf(Context.Out, "%s: %s\n", PackName.c_str(), What.c_str());
    ++Problems;
  };

  Context.Progress.Start("verify " + PackName);
  if (!Pack.Pack().VerifyPackCrc()) Report("pack CRC mismatch: the header, the table or the data area is damaged");

  TOxPackHeader Header;
  if (!Pack.ReadFileHeader(PackName, Header)) throw EOxFailure(PackName + ": cannot read the header");
  std::string LayoutProblem = LegacyLayoutProblem(PackName, Header);
  if (!LayoutProblem.empty()) Report(LayoutProblem);
  int Count = Pack.Count();
  const TFirstByName First = FirstByName(Pack);
  for (int I = 0; I < Count; ++I) {
    TOxFileTable3 Record = Pack.Record(I);
    if (Record.IsDeleted()) continue;
    std::string Problem = RecordProblem(Pack, I, Record, Header, First);
    if (!Problem.empty()) {
      Report(EntryLabel(I, Record) + ": " + Problem);
      continue;
    }
    std::string Raw = RawName(Record);
    Context.Progress.Start("verify " + ShownName(Raw));
    std::string DecodeProblem = Pack.DecodeProblem(Raw, Record.Size);
    if (!DecodeProblem.empty()) Report(EntryLabel(I, Record) + ": " + DecodeProblem);
  }
  if (Problems > 0)
    throw EOxFailure(std::to_string(Problems) + (Problems == 1 ? " problem" : " problems") + " in " + PackName);
  Context.Progress.Clear();
  std::fprintf(Context.Out, "%s: OK, %d %s\n", PackName.c_str(), Count, Count == 1 ? "record" : "records");
}

void RunCat(const TOxParsedArgs& Args, TOxContext& Context) {
  const std::string& PackName = Args.Operands[0];
  TOxPackFile Pack(Context);
  Pack.OpenForReading(PackName, PackName);
  std::string Raw = EncodeEntryName(Args.Operands[1]);
  int Index = Pack.Find(Raw);
  if (Index < 0) throw EOxFailure(PackName + " has no entry '" + Printable(Args.Operands[1]) + "'");
  // The content goes out while it is decoded: a bar drawn on the same
  // terminal would land in the middle of it.
  if (IsTerminal(Context.Out)) {
    Pack.Pack().OnProgress = nullptr;
  } else {
    Context.Progress.Start("decode " + ShownName(Raw));
  }
  bool WriteFailed = false;
  const std::string Why = Pack.WriteContent(Raw, Context.Out, WriteFailed);
  Context.Progress.Clear();
  if (WriteFailed) throw EOxFailure("cannot write to standard output");
  if (!Why.empty()) throw EOxFailure(EntryLabel(Index, Pack.Record(Index)) + ": " + Why);
}

}  // namespace

const TOxCommand& ListCommand() {
  static const TOxCommand Command{
      "list",
      "PACK [--json]",
      "Show every table record, deleted ones included.",
      "Columns: index, size, stored size, method, CRC ('-' when the record has\n"
      "none), last-write time in UTC, name ('<deleted>' for a deleted record).\n"
      "\n"
      "Options:\n"
      "  --json   a JSON array of objects with the keys index, name, deleted, size,\n"
      "           dsize, comp, is_crc, crc and time (the FILETIME as an integer)\n",
      {{0, "json", false}},
      1,
      1,
      RunList,
  };
  return Command;
}

const TOxCommand& ExtractCommand() {
  static const TOxCommand Command{
      "extract",
      "PACK [-C DIR] [NAME...]",
      "Write entries (all, or the named ones) as files into DIR.",
      "Each file gets the entry's last-write time. Names are decoded from Shift-JIS.\n"
      "An entry whose name is not a plain file name (a path separator, '..', a drive\n"
      "or a control byte), or whose CRC does not match, is skipped with a message\n"
      "and the exit status is 1. Nothing is ever written outside DIR.\n"
      "\n"
      "Options:\n"
      "  -C, --directory DIR   where to write (default: the current folder; created\n"
      "                        when missing)\n",
      {{'C', "directory", true}},
      1,
      AnyNumber,
      RunExtract,
  };
  return Command;
}

const TOxCommand& VerifyCommand() {
  static const TOxCommand Command{
      "verify",
      "PACK",
      "Check the pack CRC, every entry's CRC, and decode every entry.",
      "Prints one line per problem (naming the entry) on stdout, or a final OK line.\n"
      "Exit status 0 only when all is well. Packs of versions 0x0100 and 0x0200 carry\n"
      "no CRCs; their entries are still decoded.\n",
      {},
      1,
      1,
      RunVerify,
  };
  return Command;
}

const TOxCommand& CatCommand() {
  static const TOxCommand Command{
      "cat",
      "PACK NAME",
      "Write an entry's decoded content to stdout.",
      "The entry's CRC is checked first; a damaged entry writes nothing.\n",
      {},
      2,
      2,
      RunCat,
  };
  return Command;
}
