// The commands that read packs: list, extract, verify, cat.

#include "CommandLine.h"
#include "Files.h"
#include "Names.h"
#include "PackFile.h"
#include "Text.h"

#include "Exception.h"
#include "Streams.h"
#include "os/Files.h"

#include <filesystem>
#include <vector>

namespace {

// The mask keeps four digits, so the text is six characters and a terminator and fits: 0x12345
// becomes "0x2345".
std::string Hex16(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "0x%04X", Value & 0xFFFF);
  return Text;
}

// Runs neither CheckAll nor RecordProblem, so a pack with damaged entries can still be listed as
// long as it opens. The index printed is the table position, which is why deleted records keep
// their row.
void RunList(const TOxParsedArgs& Args, TOxContext& Context) {
  TOxPackFile Pack(Context);
  Pack.OpenForReading(Args.Operands[0], Args.Operands[0]);
  int Count = Pack.Count();
  bool Json = Args.Has("json");
  if (Json) {
    std::fprintf(Context.Out, "[");
  } else {
    // The column widths repeat those of the row format below; change both together.
    std::fprintf(Context.Out, "%5s %10s %10s %-12s %-6s %-19s  %s\n", "index", "size", "stored", "method", "crc",
                 "time (UTC)", "name");
  }
  for (int I = 0; I < Count; ++I) {
    TOxFileTable3 Record = Pack.Record(I);
    std::string Name = ShownName(RawName(Record));
    if (Json) {
      // The separator goes in front of each object except the first, so no comma follows the last
      // one. A deleted record gets an empty name and is told by its "deleted" key.
      std::fprintf(Context.Out,
                   "%s\n  {\"index\": %d, \"name\": %s, \"deleted\": %s, \"size\": %d, \"dsize\": %d, \"comp\": %d, "
                   "\"is_crc\": %s, \"crc\": %u, \"time\": %llu}",
                   I == 0 ? "" : ",", I, JsonString(Record.IsDeleted() ? "" : Name).c_str(),
                   Record.IsDeleted() ? "true" : "false", Record.Size, Record.DSize, Record.Comp,
                   Record.IsCrc ? "true" : "false", Record.Crc, static_cast<unsigned long long>(Record.Time.Ticks()));
    } else {
      // The strings made for this call live until fprintf returns, so their c_str() pointers are
      // valid throughout it.
      std::fprintf(Context.Out, "%5d %10d %10d %-12s %-6s %-19s  %s\n", I, Record.Size, Record.DSize,
                   RecordedMethodName(Record.Comp).c_str(), Record.IsCrc ? Hex16(Record.Crc).c_str() : "-",
                   FormatFileTimeUtc(Record.Time.Ticks()).c_str(), Record.IsDeleted() ? "<deleted>" : Name.c_str());
    }
  }
  // An empty table gives "[]" on one line; otherwise the bracket closes on a line of its own.
  if (Json) std::fprintf(Context.Out, "%s]\n", Count == 0 ? "" : "\n");
}

// The indexes extract works on: every live record, or the named ones. Each
// name that is not in the pack is reported and counted in `Missing`.
std::vector<int> SelectEntries(TOxPackFile& Pack, const std::vector<std::string>& Names, int& Missing,
                               TOxContext& Context) {
  std::vector<int> Selected;
  // Overwrites what the caller had, so the call must come before the caller counts problems of its
  // own in the same variable.
  Missing = 0;
  if (Names.empty()) {
    for (int I = 0; I < Pack.Count(); ++I)
      if (!Pack.Record(I).IsDeleted()) Selected.push_back(I);
    return Selected;
  }
  for (const auto& Name : Names) {
    std::string Raw;
    // A name that cannot be encoded cannot be in the pack either, so it is reported as missing
    // like the rest. A name given twice is selected twice.
    int Index = TryEncodeEntryName(Name, Raw) ? Pack.Find(Raw) : -1;
    if (Index < 0) {
      // Takes the progress bar off the terminal before the message is printed.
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

// Writes one entry into `Dir`; returns the problem, or "" when it is written.
std::string ExtractEntry(TOxPackFile& Pack, int Index, int MaxRatio, const std::string& Dir, TOxContext& Context) {
  TOxFileTable3 Record = Pack.Record(Index);
  // Runs before any file is created for the entry. It also refuses names that do not decode or
  // cannot be file names, which is why Decoded is not looked at below and Name can be joined to
  // Dir.
  std::string Problem = Pack.RecordProblem(Index, MaxRatio);
  if (!Problem.empty()) return Problem + "; not extracted";
  std::string Raw = RawName(Record);
  bool Decoded;
  std::string Name = DecodeEntryName(Raw, Decoded);

  Context.Progress.Start("extract " + Printable(Name));
  try {
    // The content is written under TempName, and Commit is reached only after GetFile has
    // succeeded, so a failed decode returns without committing.
    TOxOutputFile Output(Utf8FromPath(PathFromUtf8(Dir) / PathFromUtf8(Name)));
    // The test after GetFile depends on this: an error left from an earlier entry would make a
    // decoding failure read as a write failure.
    os::ClearFileError();
    try {
      // A file operation that failed on the way is what went wrong; else the
      // stored bytes did not decode.
      if (!Pack.Pack().GetFile(Output.TempName(), Raw))
        return os::FileErrorText().empty() ? "the stored bytes cannot be decoded; not extracted"
                                           : CannotWriteText(Output.Target());
    } catch (const Exception&) {
      // Caught inside the outer block because Output, whose target the message names, no longer
      // exists in the handler below.
      return CannotWriteText(Output.Target());
    }
    Output.Commit();
  } catch (const EOxFailure& E) {
    // Returned as text, not passed on, so that one entry that cannot be written does not end the
    // extraction of the others.
    return E.what();
  }
  return "";
}

void RunExtract(const TOxParsedArgs& Args, TOxContext& Context) {
  TOxPackFile Pack(Context);
  const std::string& PackName = Args.Operands[0];
  Pack.OpenForReading(PackName, PackName);
  const int MaxRatio = MaxRatioOption(Args);
  std::string Dir = Args.Value("directory").value_or(".");
  std::error_code Error;
  // The error code keeps this from throwing. The outcome is judged by IsFolder instead, so a
  // folder that already exists is accepted just like a new one.
  std::filesystem::create_directories(PathFromUtf8(Dir), Error);
  if (!IsFolder(Dir))
    throw EOxFailure(std::filesystem::exists(PathFromUtf8(Dir), Error) ? Dir + " is a file, not a folder"
                                                                       : "cannot create the folder " + Dir);

  int Problems = 0;
  // Operands after the pack are entry names; with none, the empty list selects every live record.
  // Problems starts out as the number of names not found, so one missing name and one damaged
  // entry make 2.
  std::vector<int> Selected =
      SelectEntries(Pack, std::vector<std::string>(Args.Operands.begin() + 1, Args.Operands.end()), Problems, Context);
  for (int Index : Selected) {
    ThrowIfInterrupted();
    std::string Problem = ExtractEntry(Pack, Index, MaxRatio, Dir, Context);
    if (Problem.empty()) continue;
    ++Problems;
    Context.Progress.Clear();
    std::fprintf(Context.Err, "oxpack extract: %s: %s\n", EntryLabel(Index, Pack.Record(Index)).c_str(),
                 Problem.c_str());
  }
  // Each problem has had its own line on Err by now, so the exception carries no message.
  if (Problems > 0) throw EOxReported();
}

void RunVerify(const TOxParsedArgs& Args, TOxContext& Context) {
  const std::string& PackName = Args.Operands[0];
  // Read before the pack is opened, so a bad option value is reported without touching the file.
  const int MaxRatio = MaxRatioOption(Args);
  TOxPackFile Pack(Context);
  Pack.OpenForReading(PackName, PackName);
  // Problems go to Out, as they are the result the command was asked for; the bar is cleared first
  // so that the lines do not run into it.
  const int Problems = Pack.CheckAll(MaxRatio, [&](const std::string& Problem) {
    Context.Progress.Clear();
    std::fprintf(Context.Out, "%s: %s\n", PackName.c_str(), Problem.c_str());
  });
  if (Problems > 0)
    throw EOxFailure(std::to_string(Problems) + (Problems == 1 ? " problem" : " problems") + " in " + PackName);
  Context.Progress.Clear();
  // Counts table records, deleted ones included, although CheckAll skips those.
  const int Count = Pack.Count();
  std::fprintf(Context.Out, "%s: OK, %d %s\n", PackName.c_str(), Count, Count == 1 ? "record" : "records");
}

void RunCat(const TOxParsedArgs& Args, TOxContext& Context) {
  const std::string& PackName = Args.Operands[0];
  TOxPackFile Pack(Context);
  Pack.OpenForReading(PackName, PackName);
  std::string Raw = EncodeEntryName(Args.Operands[1]);
  int Index = Pack.Find(Raw);
  if (Index < 0) throw EOxFailure(PackName + " has no entry '" + Printable(Args.Operands[1]) + "'");
  // Done before any output: an entry with bad bounds, an excessive size or a CRC mismatch ends
  // here with nothing written.
  if (std::string Problem = Pack.RecordProblem(Index, MaxRatioOption(Args)); !Problem.empty())
    throw EOxFailure(EntryLabel(Index, Pack.Record(Index)) + ": " + Problem);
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
  // Tested before Why, so that output which refuses bytes is reported as such and not as a fault
  // of the entry.
  if (WriteFailed) throw EOxFailure("cannot write to standard output");
  if (!Why.empty()) throw EOxFailure(EntryLabel(Index, Pack.Record(Index)) + ": " + Why);
}

}  // namespace

const TOxCommand& ListCommand() {
  // Built at the first call and kept until the program ends, so the reference returned stays
  // valid.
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
  // RunExtract takes Operands[0] and begins the names at the second operand, so it needs the
  // minimum of 1. The 3000 in the help text repeats DefaultMaxRatio and has to be changed with it.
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
      "                        when missing)\n"
      "  --max-ratio R         decode entries that claim more than R times their\n"
      "                        stored size too (default 3000, more than any codec\n"
      "                        makes: only damage or a pack made to fill the disk claims\n"
      "                        more)\n",
      {{'C', "directory", true}, {0, "max-ratio", true}},
      1,
      AnyNumber,
      RunExtract,
  };
  return Command;
}

const TOxCommand& VerifyCommand() {
  // The option must be spelled "max-ratio" exactly as MaxRatioOption looks it up; the same holds
  // for extract and cat.
  static const TOxCommand Command{
      "verify",
      "PACK",
      "Check the pack CRC, every entry's CRC, and decode every entry.",
      "Prints one line per problem (naming the entry) on stdout, or a final OK line.\n"
      "Exit status 0 only when all is well. Packs of versions 0x0100 and 0x0200 carry\n"
      "no CRCs; their entries are still decoded. add, delete and copy refuse a pack\n"
      "that verify does not pass.\n"
      "\n"
      "Options:\n"
      "  --max-ratio R   as for extract\n",
      {{0, "max-ratio", true}},
      1,
      1,
      RunVerify,
  };
  return Command;
}

const TOxCommand& CatCommand() {
  // RunCat reads Operands[0] and Operands[1] without testing how many there are, and relies on the
  // 2 and 2 given here.
  static const TOxCommand Command{
      "cat",
      "PACK NAME",
      "Write an entry's decoded content to stdout.",
      "The entry's CRC is checked first; a damaged entry writes nothing.\n"
      "\n"
      "Options:\n"
      "  --max-ratio R   as for extract\n",
      {{0, "max-ratio", true}},
      2,
      2,
      RunCat,
  };
  return Command;
}
