// The commands that write packs: create, add, delete, copy.

#include "CommandLine.h"
#include "Files.h"
#include "Names.h"
#include "PackFile.h"
#include "Text.h"

#include "OxCodecs.h"
#include "os/Files.h"

#include <filesystem>
#include <set>
#include <vector>

namespace {

// An ENTRY operand of create and add: "NAME=PATH", or a plain path whose file
// name becomes the entry name. The split is at the first '=', so a file whose
// path holds '=' is given as "NAME=PATH".
struct TOxEntryArg {
  std::string Name;  // UTF-8; encoded for the pack by the caller
  std::string Path;  // UTF-8
};

// Throws EOxUsage for an empty name or path.
TOxEntryArg ParseEntryArg(const std::string& Arg) {
  TOxEntryArg Entry;
  size_t Eq = Arg.find('=');
  if (Eq == std::string::npos) {
    Entry.Path = Arg;
    Entry.Name = FileNamePart(Arg);
    // Tested before the empty name, so that a folder is reported as a folder even when no file
    // name can be taken from it. The NAME=PATH form leaves this test to PlanEntries.
    if (IsFolder(Arg)) throw EOxFailure(FolderGivenText(Arg));
    if (Entry.Name.empty()) throw EOxUsage("'" + Arg + "' names no file; give the entry as NAME=PATH");
  } else {
    Entry.Name = Arg.substr(0, Eq);
    // Everything after the first '=' belongs to the path: "a=b=c" gives the name "a" and the path
    // "b=c".
    Entry.Path = Arg.substr(Eq + 1);
    if (Entry.Name.empty()) throw EOxUsage("entry '" + Arg + "' has an empty name");
    if (Entry.Path.empty()) throw EOxUsage("entry '" + Arg + "' has an empty path");
  }
  return Entry;
}

// An entry that passed the checks of PlanEntries. RawName is the name as NewEntryName returns it,
// not the stored form that the duplicate checks compare.
struct TOxPlannedEntry {
  std::string RawName;
  std::string Path;
};

// Checks every ENTRY before anything is added, so a bad one stops the
// command before any file is compressed.
std::vector<TOxPlannedEntry> PlanEntries(const std::vector<std::string>& Operands, TOxPackFile* Existing, int Kind,
                                         TOxContext& Context) {
  std::vector<TOxPlannedEntry> Planned;
  std::set<std::string> Keys;
  // The writer's own limit, checked here before a byte is written: an entry
  // stored plain at worst, its bytes must fit the pack's 32-bit sizes.
  int64_t DataSize = Existing ? Existing->DataSize() : 0;
  // Operands[0] is the pack, so the entries start at 1. For create, Existing is null: the size
  // starts at 0 and there are no old names to clash with.
  for (size_t I = 1; I < Operands.size(); ++I) {
    TOxEntryArg Entry = ParseEntryArg(Operands[I]);
    std::string Raw = NewEntryName(Entry.Name);
    std::string StoredAs = StoredEntryName(Raw);
    if (StoredAs != Raw)
      Context.Warn("entry name '" + Entry.Name + "' is stored as '" + ShownName(StoredAs) +
                   "' (a name keeps at most 21 bytes before its last dot and 3 after)");
    // Both name checks use the stored form: two names that differ only in the bytes cut off would
    // end up the same in the pack.
    if (!Keys.insert(EntryNameKey(StoredAs)).second)
      throw EOxFailure("entry name '" + ShownName(StoredAs) + "' is given twice (names ignore the case of letters)");
    if (Existing && Existing->FindSameName(StoredAs) >= 0)
      throw EOxFailure(Existing->Shown() + " already has an entry '" + ShownName(StoredAs) +
                       "' (names ignore the case of letters)");
    // Opened here as the writer will open it, so that a file it could not
    // read is reported now, before anything is written.
    std::error_code Error;
    if (IsFolder(Entry.Path)) throw EOxFailure(FolderGivenText(Entry.Path));
    // With Error passed in, a system failure makes the call return false instead of throwing, and
    // the message below can name the path.
    if (!std::filesystem::is_regular_file(PathFromUtf8(Entry.Path), Error))
      throw EOxFailure("cannot open " + Entry.Path + ": not a file");
    const int Size = SizeAsCount(*OpenForReading(Entry.Path), Entry.Path);
    // The sum is 64-bit and cannot wrap. The extra 16 leaves room for the padding counted below,
    // which is at most 15 bytes.
    if (DataSize + Size + 16 > INT32_MAX)
      throw EOxFailure("the files would take " + Operands[0] +
                       " past the 2147483647 bytes a pack can hold: split them over several packs");
    // Counts the entry rounded up to a multiple of 16: 1000 bytes count as 1008, 1008 stay 1008,
    // and an empty file adds nothing.
    DataSize += (int64_t(Size) + 15) / 16 * 16;
    // A kind for which KindToCodec gives a negative number is not put to CodecTakes. This only
    // warns: AddEntries passes the same Kind on for each entry.
    if (KindToCodec(Kind) >= 0 && !CodecTakes(KindToCodec(Kind), Size))
      Context.Warn(Entry.Path + " is too large to compress (its stream could pass the 2147483647 bytes a size " +
                   "can hold): it is stored plain");
    Planned.push_back({Raw, Entry.Path});
  }
  return Planned;
}

// Both callers run this first, so an unknown method ends the command before any pack is touched.
int MethodOption(const TOxParsedArgs& Args) {
  std::optional<std::string> Name = Args.Value("method");
  if (!Name) return DefaultMethodKind;
  std::optional<int> Kind = MethodKind(*Name);
  if (!Kind) throw EOxUsage("unknown method '" + *Name + "'; use one of " + MethodNameList());
  return *Kind;
}

// Adds the planned entries in order. The first failure throws, so the caller reaches neither
// Finish nor Commit.
void AddEntries(TOxPackFile& Pack, const std::vector<TOxPlannedEntry>& Entries, int Kind, bool SmallerOnly,
                TOxContext& Context) {
  for (const auto& Entry : Entries) {
    ThrowIfInterrupted();
    Context.Progress.Start("add " + ShownName(Entry.RawName));
    // Drops an error left by an earlier file call, which FileErrorText could otherwise report as
    // the reason for this failure.
    os::ClearFileError();
    if (!Pack.Pack().AddFile(Entry.RawName, Entry.Path, Kind, SmallerOnly)) {
      // The pack library has said why in its own words, when it knows; the
      // line here says what failed, with the system's reason.
      const std::string Reason = os::FileErrorText();
      throw EOxFailure("cannot add " + Entry.Path + " to " + Pack.Shown() + (Reason.empty() ? "" : ": " + Reason));
    }
  }
}

// The working copy of the pack a command changes.
void StartFromPack(TOxOutputFile& Output, TOxContext& Context) {
  Context.Progress.Start("copy " + Output.Target());
  Output.StartFromTarget([&](int Percent) {
    // Checked at each progress report, so an interrupt can end a long copy midway, by an exception
    // thrown through StartFromTarget.
    ThrowIfInterrupted();
    Context.Progress.Update(Percent);
  });
}

void RunCreate(const TOxParsedArgs& Args, TOxContext& Context) {
  int Kind = MethodOption(Args);
  const std::string& PackName = Args.Operands[0];
  // The entries are checked before Output exists, so a bad operand ends the command before there
  // is any output to undo.
  std::vector<TOxPlannedEntry> Entries = PlanEntries(Args.Operands, nullptr, Kind, Context);
  TOxOutputFile Output(PackName);
  {
    // The inner scope destroys Pack before Commit runs, so that whatever it holds on the temporary
    // file is released by then. The other commands are built the same way. An exception on the way
    // skips Commit.
    TOxPackFile Pack(Context);
    Pack.CreateNew(Output.TempName(), PackName);
    AddEntries(Pack, Entries, Kind, !Args.Has("keep-larger"), Context);
    Pack.Finish();
  }
  Output.Commit();
}

void RunAdd(const TOxParsedArgs& Args, TOxContext& Context) {
  int Kind = MethodOption(Args);
  const std::string& PackName = Args.Operands[0];
  TOxOutputFile Output(PackName);
  StartFromPack(Output, Context);
  {
    TOxPackFile Pack(Context);
    Pack.OpenForWriting(Output.TempName(), PackName);
    // Unlike in create, planning has to wait for the opened pack, whose names and data size take
    // part in the checks. A bad entry thus shows up after the working copy was made, but still
    // before the first AddFile.
    std::vector<TOxPlannedEntry> Entries = PlanEntries(Args.Operands, &Pack, Kind, Context);
    AddEntries(Pack, Entries, Kind, !Args.Has("keep-larger"), Context);
    Pack.Finish();
  }
  Output.Commit();
}

void RunDelete(const TOxParsedArgs& Args, TOxContext& Context) {
  const std::string& PackName = Args.Operands[0];
  TOxOutputFile Output(PackName);
  StartFromPack(Output, Context);
  {
    TOxPackFile Pack(Context);
    Pack.OpenForWriting(Output.TempName(), PackName);
    for (size_t I = 1; I < Args.Operands.size(); ++I) {
      std::string Raw = EncodeEntryName(Args.Operands[I]);
      // A name that is not found throws before Finish and Commit, so deletes already done for
      // earlier names stay in the uncommitted working copy.
      if (!Pack.Pack().DelFile(Raw)) throw EOxFailure(PackName + " has no entry '" + Printable(Args.Operands[I]) + "'");
    }
    Pack.Finish();
  }
  Output.Commit();
}

void RunCopy(const TOxParsedArgs& Args, TOxContext& Context) {
  const std::string& DestName = Args.Operands[0];
  const std::string& SrcName = Args.Operands[1];
  TOxPackFile Source(Context);
  // The source is opened before Output is made, so a failure to open it comes before any work on
  // the destination.
  Source.OpenForReading(SrcName, SrcName);

  std::error_code Error;
  bool DestExists = std::filesystem::exists(PathFromUtf8(DestName), Error);
  TOxOutputFile Output(DestName);
  {
    TOxPackFile Dest(Context);
    // An existing pack keeps its entries because the work starts from a copy of it; create starts
    // empty whatever is there.
    if (DestExists) {
      StartFromPack(Output, Context);
      Dest.OpenForWriting(Output.TempName(), DestName);
    } else {
      Dest.CreateNew(Output.TempName(), DestName);
    }
    for (size_t I = 2; I < Args.Operands.size(); ++I) {
      ThrowIfInterrupted();
      const std::string& Operand = Args.Operands[I];
      size_t Eq = Operand.find('=');
      // Without an '=', Eq is npos and substr takes the whole operand, so From and To are equal.
      // "a=b" copies entry "a" under the name "b".
      std::string From = Operand.substr(0, Eq);
      std::string To = Eq == std::string::npos ? From : Operand.substr(Eq + 1);
      std::string RawFrom = EncodeEntryName(From);
      // The source name is only looked up, so it is just encoded; the new name goes through
      // NewEntryName, as in PlanEntries.
      std::string RawTo = NewEntryName(To);
      int Index = Source.Find(RawFrom);
      if (Index < 0) throw EOxFailure(SrcName + " has no entry '" + Printable(From) + "'");
      // The copy gets a CRC of its own, which would hide damage for good.
      if (const std::string Problem = Source.RecordProblem(Index, DefaultMaxRatio); !Problem.empty())
        throw EOxFailure("entry '" + Printable(From) + "' of " + SrcName + " is damaged (" + Problem + "); not copied");
      // Checked entry by entry, not ahead as in PlanEntries: a clash can show up after earlier
      // copies went into the working file, and then Commit is not reached.
      if (Dest.FindSameName(StoredEntryName(RawTo)) >= 0)
        throw EOxFailure(DestName + " already has an entry '" + ShownName(StoredEntryName(RawTo)) + "'");
      Context.Progress.Start("copy " + Printable(To));
      if (!Dest.Pack().AddPack(RawTo, &Source.Pack(), RawFrom))
        throw EOxFailure("cannot copy '" + Printable(From) + "' from " + SrcName);
    }
    Dest.Finish();
  }
  Output.Commit();
}

const char* const MethodHelp =
    "Methods (-m): store, quorrel, brenvik (the default), not (bytes complemented),\n"
    "brenvik-le, brenvik-mini. A compressed entry that is not smaller than its file\n"
    "is stored plain instead, unless --keep-larger is given.\n"
    "\n"
    "ENTRY is a file path (the entry takes the file's name) or NAME=PATH. Names are\n"
    "written in Shift-JIS, at most 25 bytes, and looked up ignoring the case of a-z;\n"
    "a name keeps at most 21 bytes before its last dot and 3 after it.\n";

// Options and help shared by create and add.
const std::string& WriteDetails() {
  // Joined once, on the first call. Being static, it keeps the c_str() pointers given to the
  // command tables valid: it is complete before either table is, and so is destroyed after them.
  static const std::string Details = std::string(
                                         "Options:\n"
                                         "  -m, --method METHOD   how entries are stored (default brenvik)\n"
                                         "  --keep-larger         keep compressed entries even when larger\n"
                                         "\n") +
                                     MethodHelp;
  return Details;
}

}  // namespace

// The 2 is the least number of operands, PACK and one ENTRY; RunCreate reads Operands[0] without a
// check of its own. The long option names must match the strings that MethodOption and RunCreate
// look up.
const TOxCommand& CreateCommand() {
  static const TOxCommand Command{
      "create",
      "PACK [-m METHOD] [--keep-larger] ENTRY...",
      "Make a new pack from files (replaces PACK).",
      WriteDetails().c_str(),
      {{'m', "method", true}, {0, "keep-larger", false}},
      2,
      AnyNumber,
      RunCreate,
  };
  return Command;
}

// The options repeat those of CreateCommand, and both commands show WriteDetails: a new shared
// option has to go into both tables and into that text.
const TOxCommand& AddCommand() {
  static const TOxCommand Command{
      "add",
      "PACK [-m METHOD] [--keep-larger] ENTRY...",
      "Add files to an existing pack.",
      WriteDetails().c_str(),
      {{'m', "method", true}, {0, "keep-larger", false}},
      2,
      AnyNumber,
      RunAdd,
  };
  return Command;
}

// Needs PACK and at least one NAME, hence the 2; the option list is empty.
const TOxCommand& DeleteCommand() {
  static const TOxCommand Command{
      "delete",
      "PACK NAME...",
      "Mark entries deleted.",
      "A deleted entry keeps its table record and stored bytes (list shows it as\n"
      "deleted); its name is free for a new entry.\n",
      {},
      2,
      AnyNumber,
      RunDelete,
  };
  return Command;
}

// Needs three operands: RunCopy reads the first two as DEST and SRC without checking the count,
// and its loop starts at the third.
const TOxCommand& CopyCommand() {
  static const TOxCommand Command{
      "copy",
      "DEST SRC NAME[=NEWNAME]...",
      "Copy entries' stored bytes from pack SRC into pack DEST.",
      "The stored bytes are copied as they are, without decoding: the entry keeps\n"
      "its method, size and time. NAME=NEWNAME gives the copy another name. DEST\n"
      "is created when it does not exist.\n",
      {},
      3,
      AnyNumber,
      RunCopy,
  };
  return Command;
}
