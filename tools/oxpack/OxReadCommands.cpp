/*
 * Runs the four commands that only read packs, each a TOxCommand whose run function RunCommand
 * calls with the parsed operands. Each run function opens a TOxPackFile first and then addresses
 * records by table index. Extract and verify share RecordProblem, which needs the map FirstByName
 * builds from the same pack to tell a duplicate from the entry it repeats. These two report a bad
 * entry, count it and go on, so one damaged entry does not hide the state of the rest; cat throws
 * at the first failure.
 */
#include "OxReadCommands.h"

#include "OxCountStream.h"
#include "OxErrors.h"
#include "OxFiles.h"
#include "OxMethods.h"
#include "OxNames.h"
#include "OxPackFile.h"
#include "OxPaths.h"
#include "OxSafeName.h"
#include "OxSafeOutput.h"
#include "OxText.h"

#include "platform/Exception.h"
#include "platform/Streams.h"

#include <filesystem>
#include <map>
#include <vector>

namespace {

std::string Hex16(unsigned value) {
  // The mask keeps the text to six characters and its terminator, which fits the 8 bytes: 0x1ABCD
  // comes out as 0xABCD.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return text;
}

std::string RawName(const TOxFileTable3& record) { return FTDisplayName(record); }

// Names a record in messages by index as well as name, because names can repeat or be unreadable
// while an index is unique.
std::string EntryLabel(int index, const TOxFileTable3& record) {
  return "entry " + std::to_string(index) + " '" + ShownName(RawName(record)) + "'";
}

// Prints one row or JSON object per table record straight from the table, without decoding any
// content. Deleted records are kept, so the printed indexes match the table positions.
void RunList(const TOxParsedArgs& args, TOxContext& context) {
  TOxPackFile pack(context);
  pack.OpenForReading(args.Operands[0], args.Operands[0]);
  int count = pack.Count();
  bool json = args.Has("json");
  if (json) {
    std::fprintf(context.Out, "[");
  } else {
    std::fprintf(context.Out, "%5s %10s %10s %-12s %-6s %-19s  %s\n", "index", "size", "stored", "method", "crc",
                 "time (UTC)", "name");
  }
  for (int i = 0; i < count; ++i) {
    TOxFileTable3 record = pack.Record(i);
    std::string name = ShownName(RawName(record));
    if (json) {
      // The separator goes before each object except the first, so no comma trails the last one.
      // Comp, crc and time are plain numbers here, where the table shows a method name, hex and a
      // date. A deleted record gets an empty name.
      std::fprintf(context.Out,
                   "%s\n  {\"index\": %d, \"name\": %s, \"deleted\": %s, \"size\": %d, \"dsize\": %d, \"comp\": %d, "
                   "\"is_crc\": %s, \"crc\": %u, \"time\": %llu}",
                   i == 0 ? "" : ",", i, JsonString(record.IsDeleted() ? "" : name).c_str(),
                   record.IsDeleted() ? "true" : "false", record.Size, record.DSize, record.Comp,
                   record.IsCrc ? "true" : "false", record.Crc, static_cast<unsigned long long>(record.Time.Ticks()));
    } else {
      // These widths repeat those of the heading row above; change both together or the columns
      // drift apart.
      std::fprintf(context.Out, "%5d %10d %10d %-12s %-6s %-19s  %s\n", i, record.Size, record.DSize,
                   RecordedMethodName(record.Comp).c_str(), record.IsCrc ? Hex16(record.Crc).c_str() : "-",
                   FormatFileTimeUtc(record.Time.Ticks()).c_str(), record.IsDeleted() ? "<deleted>" : name.c_str());
    }
  }
  // An empty pack gives "[]" on one line; otherwise the closing bracket goes on a line of its own.
  if (json) std::fprintf(context.Out, "%s]\n", count == 0 ? "" : "\n");
}

// The indexes extract works on: every live record, or the named ones. Each
// name that is not in the pack is reported and counted in `missing`.
std::vector<int> SelectEntries(TOxPackFile& pack, const std::vector<std::string>& names, int& missing,
                               TOxContext& context) {
  // RunExtract passes its problem counter as `missing`, so it is set here, not added to, and this
  // call must come before other problems are counted.
  std::vector<int> selected;
  missing = 0;
  // Without names, table order decides the order of extraction; with names, the order of the
  // command line does, and a name given twice is selected twice.
  if (names.empty()) {
    for (int i = 0; i < pack.Count(); ++i)
      if (!pack.Record(i).IsDeleted()) selected.push_back(i);
    return selected;
  }
  for (const auto& name : names) {
    std::string raw;
    // A name that cannot be encoded cannot match a stored one, so it is treated as not found and
    // Find is not called for it.
    int index = TryEncodeEntryName(name, raw) ? pack.Find(raw) : -1;
    if (index < 0) {
      context.Progress.Clear();
      std::fprintf(context.Err, "oxpack %s: %s has no entry '%s'\n", context.CommandName, pack.Shown().c_str(),
                   Printable(name).c_str());
      ++missing;
    } else {
      selected.push_back(index);
    }
  }
  return selected;
}

// Why a record's name cannot be a file name in the extraction folder; "" when
// it can.
std::string NameProblem(const std::string& raw) {
  // `decoded` has to be tested before `name` is used, since the text means nothing when the bytes
  // were not valid.
  bool decoded;
  std::string name = DecodeEntryName(raw, decoded);
  if (!decoded) return "its name is not valid Shift-JIS";
  std::string reason = UnsafeNameReason(name);
  // The reasons are written to follow "its name", as in "its name is a device name".
  return reason.empty() ? "" : "its name " + reason;
}

// The key (EntryNameKey) of every live record's name that can be a file name,
// with the first record that has it.
using TFirstByName = std::map<std::string, int>;
// Since emplace leaves an existing key alone and i only rises, the lowest index wins. If records 2
// and 5 share a key, the map holds 2, and RecordProblem later turns 5 away as a duplicate.
TFirstByName FirstByName(TOxPackFile& pack) {
  TFirstByName first;
  for (int i = 0; i < pack.Count(); ++i) {
    TOxFileTable3 record = pack.Record(i);
    if (!record.IsDeleted() && NameProblem(RawName(record)).empty()) first.emplace(EntryNameKey(RawName(record)), i);
  }
  return first;
}

// What is wrong with a live record before its content is looked at; "" when
// nothing is.
std::string RecordProblem(TOxPackFile& pack, int index, const TOxFileTable3& record, const TOxPackHeader& header,
                          const TFirstByName& firstByName) {
  // The sum is made in 64 bits so that large values cannot wrap: 2000000000 + 2000000000 gives
  // 4000000000, beyond a 32-bit int, and is rejected correctly. A record ending exactly at
  // DataSize is accepted, such as offset 90 and 10 stored bytes in an area of 100. This comes
  // before the CRC check, which relies on the range.
  if (record.Offset < 0 || record.DSize < 0 || record.Size < 0 ||
      int64_t(record.Offset) + record.DSize > int64_t(header.DataSize))
    return "its stored bytes lie outside the data area";
  std::string raw = RawName(record);
  std::string problem = NameProblem(raw);
  // Must stay ahead of the map lookup: FirstByName leaves out names with a problem, and at() would
  // throw for them.
  if (!problem.empty()) return problem;
  // For a live record with a usable name the key is always present, provided the map was built
  // from this pack. The caller must have skipped deleted records.
  if (firstByName.at(EntryNameKey(raw)) != index) return "an earlier entry has the same name";
  if (!pack.Pack().VerifyFileCrc(index)) return "CRC mismatch";
  return "";
}

// Writes one entry into `dir`; returns the problem, or "" when it is written.
std::string ExtractEntry(TOxPackFile& pack, int index, const TOxPackHeader& header, const TFirstByName& firstByName,
                         const std::string& dir, TOxContext& context) {
  // Problems come back as text rather than exceptions, so RunExtract can report this entry and go
  // on with the next.
  TOxFileTable3 record = pack.Record(index);
  std::string problem = RecordProblem(pack, index, record, header, firstByName);
  if (!problem.empty()) return problem + "; not extracted";
  std::string raw = RawName(record);
  bool decoded;
  // `decoded` is not tested again, because RecordProblem has already refused names that do not
  // decode.
  std::string name = DecodeEntryName(raw, decoded);

  // Each return before Commit destroys `output`, which removes the temporary file and leaves an
  // earlier file of the target name as it was.
  TOxOutputFile output(Utf8FromPath(PathFromUtf8(dir) / PathFromUtf8(name)));
  context.Progress.Start("extract " + Printable(name));
  try {
    // GetFile takes the name, not the index, so two records with one name could not be told apart
    // here; that is why RecordProblem refuses the later one.
    if (!pack.Pack().GetFile(output.TempName(), raw)) return "cannot be decoded or written; not extracted";
    output.Commit();
  } catch (const Exception&) {
    return "cannot create " + output.Target();
  } catch (const EOxFailure& e) {
    return e.what();
  }
  return "";
}

// Extracts the selected entries one by one and fails at the end if a name was missing or an entry
// had a problem. Entries written before or after a bad one stay.
void RunExtract(const TOxParsedArgs& args, TOxContext& context) {
  TOxPackFile pack(context);
  const std::string& packName = args.Operands[0];
  pack.OpenForReading(packName, packName);
  std::string dir = args.Value("directory").value_or(".");
  std::error_code error;
  std::filesystem::create_directories(PathFromUtf8(dir), error);
  // The result of create_directories is not used, as it is also false when the folder already
  // exists. Asking whether a folder is there now covers both cases.
  if (!std::filesystem::is_directory(PathFromUtf8(dir), error)) throw EOxFailure("cannot create the folder " + dir);

  TOxPackHeader header;
  if (!pack.ReadFileHeader(packName, header)) throw EOxFailure(packName + ": cannot read the header");
  int problems = 0;
  std::vector<int> selected =
      SelectEntries(pack, std::vector<std::string>(args.Operands.begin() + 1, args.Operands.end()), problems, context);
  // Built from the whole pack and not just from `selected`, because a named entry may repeat the
  // name of an earlier one that was not asked for.
  const TFirstByName firstByName = FirstByName(pack);
  for (int index : selected) {
    std::string problem = ExtractEntry(pack, index, header, firstByName, dir, context);
    if (problem.empty()) continue;
    ++problems;
    context.Progress.Clear();
    std::fprintf(context.Err, "oxpack extract: %s: %s\n", EntryLabel(index, pack.Record(index)).c_str(),
                 problem.c_str());
  }
  // Each problem already has its own line on stderr, so this exception only sets the exit status
  // and RunCommand prints nothing more.
  if (problems > 0) throw EOxReported();
}

// Versions 0x0100 and 0x0200 have no CRCs, so their one check is that the
// header and table account for the whole file. A current header damaged into
// a legacy version fails it, as the pack CRC would follow the shorter table.
std::string LegacyLayoutProblem(const std::string& packName, const TOxPackHeader& header) {
  int recordSize = TableRecordSize(header.Version);
  if (header.Version >= OxVersionNew) return "";
  // Widened to 64 bits before adding and multiplying, so a large table or data area cannot
  // overflow the sum.
  int64_t expected = OxHeaderSize + int64_t(header.DataSize) + int64_t(recordSize) * header.FileNum;
  std::error_code error;
  auto actual = std::filesystem::file_size(PathFromUtf8(packName), error);
  // A size that cannot be read counts as no problem here; only a known mismatch is reported.
  if (error || int64_t(actual) == expected) return "";
  return "the file is longer than its header and table say (" + std::to_string(int64_t(actual) - expected) +
         " extra bytes): the header may be damaged";
}

// Runs the checks from the whole pack down to single entries. A failed pack CRC does not end the
// run, so the entries that are damaged can still be named.
void RunVerify(const TOxParsedArgs& args, TOxContext& context) {
  const std::string& packName = args.Operands[0];
  TOxPackFile pack(context);
  pack.OpenForReading(packName, packName);
  int problems = 0;
  // Findings are the result of this command and go to `Out`, not `Err`. The bar is wiped first
  // because both streams may share a terminal.
  auto report = [&](const std::string& what) {
    context.Progress.Clear();
    std::fprintf(context.Out, "%s: %s\n", packName.c_str(), what.c_str());
    ++problems;
  };

  context.Progress.Start("verify " + packName);
  if (!pack.Pack().VerifyPackCrc()) report("pack CRC mismatch: the header, the table or the data area is damaged");

  TOxPackHeader header;
  if (!pack.ReadFileHeader(packName, header)) throw EOxFailure(packName + ": cannot read the header");
  std::string layoutProblem = LegacyLayoutProblem(packName, header);
  if (!layoutProblem.empty()) report(layoutProblem);
  int count = pack.Count();
  const TFirstByName firstByName = FirstByName(pack);
  for (int i = 0; i < count; ++i) {
    TOxFileTable3 record = pack.Record(i);
    if (record.IsDeleted()) continue;
    std::string problem = RecordProblem(pack, i, record, header, firstByName);
    if (!problem.empty()) {
      report(EntryLabel(i, record) + ": " + problem);
      // A record that fails here is not decoded: its bytes may lie outside the data area, or its
      // name may lead to an earlier record.
      continue;
    }
    std::string raw = RawName(record);
    context.Progress.Start("verify " + ShownName(raw));
    // A fresh sink for each entry, so nothing carries over from the one before.
    TOxCountStream sink;
    std::string decodeProblem = pack.DecodeProblem(raw, record.Size, sink);
    if (!decodeProblem.empty()) report(EntryLabel(i, record) + ": " + decodeProblem);
  }
  // Ends with the total, such as "1 problem in" or "3 problems in" and the pack name, on stderr
  // and with exit status 1.
  if (problems > 0) throw EOxFailure(std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " in " + packName);
  context.Progress.Clear();
  // The number is that of all table records, including the deleted ones that the loop skipped.
  std::fprintf(context.Out, "%s: OK, %d %s\n", packName.c_str(), count, count == 1 ? "record" : "records");
}

// Looks the entry up before anything is written, so a wrong name leaves stdout empty.
void RunCat(const TOxParsedArgs& args, TOxContext& context) {
  const std::string& packName = args.Operands[0];
  TOxPackFile pack(context);
  pack.OpenForReading(packName, packName);
  std::string raw = EncodeEntryName(args.Operands[1]);
  int index = pack.Find(raw);
  if (index < 0) throw EOxFailure(packName + " has no entry '" + Printable(args.Operands[1]) + "'");
  // The content goes out while it is decoded: a bar drawn on the same
  // terminal would land in the middle of it.
  if (IsTerminal(context.Out)) {
    pack.Pack().OnProgress = nullptr;
  } else {
    context.Progress.Start("decode " + ShownName(raw));
  }
  TOxCountStream Out(context.Out);
  const std::string Why = pack.WriteContent(raw, Out);
  context.Progress.Clear();
  // Tested before `Why`, since a failed write can also make the decoding fail, and the entry would
  // then be blamed for a closed pipe or a full disk.
  if (Out.WriteFailed()) throw EOxFailure("cannot write to standard output");
  if (!Why.empty()) throw EOxFailure(EntryLabel(index, pack.Record(index)) + ": " + Why);
}

}  // namespace

const TOxCommand& ListCommand() {
  // Built on the first call and shared by later ones. The two numbers are the fewest and most
  // operands; RunCommand checks them before RunList runs, so Operands[0] exists.
  static const TOxCommand command{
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
  return command;
}

const TOxCommand& ExtractCommand() {
  // At least one operand is required, so the range from begin() + 1 in RunExtract is valid; when
  // it is empty, every live entry is extracted.
  static const TOxCommand command{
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
  return command;
}

const TOxCommand& VerifyCommand() {
  static const TOxCommand command{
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
  return command;
}

const TOxCommand& CatCommand() {
  // Exactly two operands, which lets RunCat read Operands[0] and Operands[1] without a check.
  static const TOxCommand command{
      "cat",
      "PACK NAME",
      "Write an entry's decoded content to stdout.",
      "The entry's CRC is checked first; a damaged entry writes nothing.\n",
      {},
      2,
      2,
      RunCat,
  };
  return command;
}
