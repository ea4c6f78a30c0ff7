/*
 * Implements the commands that create or change a pack. Each one works on the temporary file of a
 * TOxOutputFile, calls Finish on the pack, lets the pack go out of scope and only then commits. An
 * exception at any earlier point skips Commit, so the user's pack stays as it was, without the
 * changes that had already succeeded. Create and add check all their entries through PlanEntries
 * before AddEntries writes the first one.
 */
#include "OxWriteCommands.h"

#include "OxEntryArg.h"
#include "OxErrors.h"
#include "OxFiles.h"
#include "OxMethods.h"
#include "OxNames.h"
#include "OxPackFile.h"
#include "OxPaths.h"
#include "OxSafeOutput.h"
#include "OxText.h"

#include <filesystem>
#include <set>
#include <vector>

namespace {

// A checked entry, ready to add: the encoded name to store it under and the path of the file to
// read.
struct TOxPlannedEntry {
  std::string RawName;
  std::string Path;
};

// Checks every ENTRY before anything is added, so a bad one stops the
// command before any file is compressed.
std::vector<TOxPlannedEntry> PlanEntries(const std::vector<std::string>& operands, TOxPackFile* existing,
                                         TOxContext& context) {
  // `existing` is null for create, which has no older entries to clash with. Operand 0 is the
  // pack, so entries start at 1.
  std::vector<TOxPlannedEntry> planned;
  std::set<std::string> keys;
  for (size_t i = 1; i < operands.size(); ++i) {
    TOxEntryArg entry = ParseEntryArg(operands[i]);
    std::string raw = NewEntryName(entry.Name);
    std::string storedAs = StoredEntryName(raw);
    if (storedAs != raw)
      context.Warn("entry name '" + entry.Name + "' is stored as '" + ShownName(storedAs) +
                   "' (a name keeps at most 21 bytes before its last dot and 3 after)");
    // Compared by the name as stored, not as typed, because two long names can become equal once
    // shortened. The set catches clashes within the command line; the check after it catches
    // clashes with the pack.
    if (!keys.insert(EntryNameKey(storedAs)).second)
      throw EOxFailure("entry name '" + ShownName(storedAs) + "' is given twice (names ignore the case of letters)");
    if (existing && existing->FindSameName(storedAs) >= 0)
      throw EOxFailure(existing->Shown() + " already has an entry '" + ShownName(storedAs) +
                       "' (names ignore the case of letters)");
    // Opened here as the writer will open it, so that a file it could not
    // read is reported now, before anything is written.
    std::error_code error;
    if (!std::filesystem::is_regular_file(PathFromUtf8(entry.Path), error))
      throw EOxFailure("cannot open " + entry.Path + ": not a file");
    // The returned size is not used; the call matters only because a file that cannot be opened or
    // counted makes it throw.
    SizeAsCount(*OpenForReading(entry.Path), entry.Path);
    // Keeps the full name, not `storedAs`, which serves only the checks and messages here.
    planned.push_back({raw, entry.Path});
  }
  return planned;
}

// An unknown method is a usage error and so gives exit status 2. Callers ask for it first, before
// any file is touched.
int MethodOption(const TOxParsedArgs& args) {
  std::optional<std::string> name = args.Value("method");
  if (!name) return DefaultMethodKind;
  std::optional<int> kind = MethodKind(*name);
  if (!kind) throw EOxUsage("unknown method '" + *name + "'; use one of " + MethodNameList());
  return *kind;
}

// Stops at the first entry that fails. Entries added before it exist only in the temporary file
// and vanish with it.
void AddEntries(TOxPackFile& pack, const std::vector<TOxPlannedEntry>& entries, int kind, bool smallerOnly,
                TOxContext& context) {
  for (const auto& entry : entries) {
    context.Progress.Start("add " + ShownName(entry.RawName));
    if (!pack.Pack().AddFile(entry.RawName, entry.Path, kind, smallerOnly)) {
      const std::string& why = pack.Pack().LastError();
      // The reason is appended only when the pack gives one, so the message never ends in a bare
      // colon.
      throw EOxFailure("cannot add " + entry.Path + " to " + pack.Shown() + (why.empty() ? "" : ": " + why));
    }
  }
}

void RunCreate(const TOxParsedArgs& args, TOxContext& context) {
  int kind = MethodOption(args);
  const std::string& packName = args.Operands[0];
  // Planned before the output exists, so a bad entry ends the command with nothing created.
  std::vector<TOxPlannedEntry> entries = PlanEntries(args.Operands, nullptr, context);
  TOxOutputFile output(packName);
  {
    // The block destroys the pack before Commit, so that it no longer holds the temporary file
    // when that is renamed; Windows can refuse to rename an open file. The same order holds when
    // an exception unwinds, as `output` was declared first.
    TOxPackFile pack(context);
    pack.CreateNew(output.TempName(), packName);
    AddEntries(pack, entries, kind, !args.Has("keep-larger"), context);
    pack.Finish();
  }
  output.Commit();
}

void RunAdd(const TOxParsedArgs& args, TOxContext& context) {
  int kind = MethodOption(args);
  const std::string& packName = args.Operands[0];
  TOxOutputFile output(packName);
  // Works on a copy of the pack, so the original stays complete until the rename. A pack that does
  // not exist fails here.
  output.StartFromTarget();
  {
    TOxPackFile pack(context);
    pack.OpenForWriting(output.TempName(), packName);
    // Needs the open pack to look for name clashes, so it comes later than in RunCreate, but still
    // before the first entry is added.
    std::vector<TOxPlannedEntry> entries = PlanEntries(args.Operands, &pack, context);
    AddEntries(pack, entries, kind, !args.Has("keep-larger"), context);
    pack.Finish();
  }
  output.Commit();
}

// Deletes all the named entries or none: one unknown name throws before Commit, and the deletions
// made so far are dropped with the temporary file.
void RunDelete(const TOxParsedArgs& args, TOxContext& context) {
  const std::string& packName = args.Operands[0];
  TOxOutputFile output(packName);
  output.StartFromTarget();
  {
    TOxPackFile pack(context);
    pack.OpenForWriting(output.TempName(), packName);
    for (size_t i = 1; i < args.Operands.size(); ++i) {
      std::string raw = EncodeEntryName(args.Operands[i]);
      if (!pack.Pack().DelFile(raw))
        throw EOxFailure(packName + " has no entry '" + Printable(args.Operands[i]) + "'");
    }
    pack.Finish();
  }
  output.Commit();
}

void RunCopy(const TOxParsedArgs& args, TOxContext& context) {
  const std::string& destName = args.Operands[0];
  const std::string& srcName = args.Operands[1];
  TOxPackFile source(context);
  // Opened before the output is set up, so a missing or unreadable source fails before DEST is
  // copied or created.
  source.OpenForReading(srcName, srcName);

  std::error_code error;
  // Decides between extending a copy of DEST and starting a new pack.
  bool destExists = std::filesystem::exists(PathFromUtf8(destName), error);
  TOxOutputFile output(destName);
  {
    TOxPackFile dest(context);
    if (destExists) {
      output.StartFromTarget();
      dest.OpenForWriting(output.TempName(), destName);
    } else {
      dest.CreateNew(output.TempName(), destName);
    }
    for (size_t i = 2; i < args.Operands.size(); ++i) {
      const std::string& operand = args.Operands[i];
      size_t eq = operand.find('=');
      std::string from = operand.substr(0, eq);
      // Split at the first '=': "a=b" copies a as b, "a" keeps its name, and "a=b=c" gives the new
      // name "b=c". A source name that contains '=' cannot be given this way.
      std::string to = eq == std::string::npos ? from : operand.substr(eq + 1);
      std::string rawFrom = EncodeEntryName(from);
      std::string rawTo = NewEntryName(to);
      int index = source.Find(rawFrom);
      if (index < 0) throw EOxFailure(srcName + " has no entry '" + Printable(from) + "'");
      // The copy gets a CRC of its own, which would hide damage for good.
      if (!source.Pack().VerifyFileCrc(index))
        throw EOxFailure("entry '" + Printable(from) + "' of " + srcName + " is damaged (CRC mismatch); not copied");
      // Asked again for each operand, because `dest` changes with every entry copied into it. The
      // stored form is compared, as shortening may cause the clash.
      if (dest.FindSameName(StoredEntryName(rawTo)) >= 0)
        throw EOxFailure(destName + " already has an entry '" + ShownName(StoredEntryName(rawTo)) + "'");
      context.Progress.Start("copy " + Printable(to));
      if (!dest.Pack().AddPack(rawTo, &source.Pack(), rawFrom))
        throw EOxFailure("cannot copy '" + Printable(from) + "' from " + srcName);
    }
    dest.Finish();
  }
  output.Commit();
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
  // Static because both commands keep only the c_str() pointer, which must stay valid as long as
  // they do.
  static const std::string details = std::string(
                                         "Options:\n"
                                         "  -m, --method METHOD   how entries are stored (default brenvik)\n"
                                         "  --keep-larger         keep compressed entries even when larger\n"
                                         "\n") +
                                     MethodHelp;
  return details;
}

}  // namespace

const TOxCommand& CreateCommand() {
  // Two operands at least, the pack and one entry; the upper limit is open.
  static const TOxCommand command{
      "create",     "PACK [-m METHOD] [--keep-larger] ENTRY...",
      "Make a new pack from files (replaces PACK).",
      WriteDetails().c_str(), {{'m', "method", true}, {0, "keep-larger", false}},
      2,            AnyNumber,
      RunCreate,
  };
  return command;
}

const TOxCommand& AddCommand() {
  static const TOxCommand command{
      "add",     "PACK [-m METHOD] [--keep-larger] ENTRY...",
      "Add files to an existing pack.",
      WriteDetails().c_str(), {{'m', "method", true}, {0, "keep-larger", false}},
      2,         AnyNumber,
      RunAdd,
  };
  return command;
}

const TOxCommand& DeleteCommand() {
  static const TOxCommand command{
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
  return command;
}

const TOxCommand& CopyCommand() {
  // At least DEST, SRC and one name, so RunCopy can read the first two without a check and has
  // something to copy.
  static const TOxCommand command{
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
  return command;
}
