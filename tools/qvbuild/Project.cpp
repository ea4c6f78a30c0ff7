/*
 * Reads a project file into a TProject and reports mistakes with file, line and key. LoadProject
 * passes the text through ParsableText, which refuses or rewrites what the TOML parser cannot
 * take, parses it, and hands the root table to one Read function per section. These share a
 * TReader, which checks types and notes the line of each key in TProject::Lines; TProject::Where
 * uses those lines for errors found later. The order of the sections matters, since later ones use
 * the product's name and registry key.
 */
#include "Project.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "Files.h"
#include "ShiftJis.h"

namespace {

// The edit distance of two short key names, for "did you mean".
size_t Distance(const std::string& A, const std::string& B) {
  // One row of the usual table is enough. Before round I, Row[J] is the distance from the first I
  // - 1 bytes of A to the first J bytes of B; at the start that is J insertions.
  std::vector<size_t> Row(B.size() + 1);
  for (size_t J = 0; J <= B.size(); ++J) Row[J] = J;
  for (size_t I = 1; I <= A.size(); ++I) {
    size_t Diagonal = Row[0];
    Row[0] = I;
    for (size_t J = 1; J <= B.size(); ++J) {
      const size_t Above = Row[J];
      // The three choices are dropping a byte of A, inserting one of B, or going on from Diagonal,
      // which costs 1 if the bytes differ. "sorce" against "source" gives 1.
      Row[J] = std::min({Row[J] + 1, Row[J - 1] + 1, Diagonal + (A[I - 1] == B[J - 1] ? 0 : 1)});
      // Row[J] has just been overwritten; its old value is the diagonal for the next column.
      Diagonal = Above;
    }
  }
  return Row[B.size()];
}

// Where the parser stops scanning ahead a value that starts at Text[Start]
// with a digit or a sign: at white space, "]", "}", "," or "#", past quotes
// and all. A space before a digit, as in a date and time, does not stop it.
size_t ScannedValueEnd(const std::string& Text, size_t Start) {
  // "1979-05-27 07:32:00" is scanned as a whole because its space stands before a digit, while in
  // "[1, 2]" the scan from "1" stops at the comma.
  size_t End = Start;
  for (; End < Text.size(); ++End) {
    const char C = Text[End];
    const bool BeforeDigit = End + 1 < Text.size() && std::isdigit(static_cast<unsigned char>(Text[End + 1]));
    if (C == ' ' && BeforeDigit) continue;
    if (std::string_view(" \t\n\v\f\r]},#").find(C) != std::string_view::npos) break;
  }
  return End;
}

// The project's text as the parser can take it. The parser of Debian's
// toml++ 3.3 asks whether some characters beyond ASCII (Japanese punctuation
// and early hiragana among them) are white space by a table that reaches
// undefined behaviour for them. It asks of every character where white
// space may stand outside strings and comments, where TOML allows no such
// character, and of every character a value that starts with a digit or a
// sign scans ahead to its end, where no valid value has one: such a project
// is refused. In a multi-line basic string it asks of the character after a
// backslash, where such a character starts no escape (refused too), and of
// the first character a line-ending backslash leaves, which is valid: every
// such character of a multi-line basic string is handed over as its \u
// escape, the same character without the question.
std::string ParsableText(const std::string& Path, const std::string& Text) {
  // State says what the current byte is part of. This is not a full TOML parser: it follows quotes
  // and comments just closely enough to know where a character beyond ASCII is allowed, and leaves
  // other mistakes for the real parser to report.
  enum { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral } State = Plain;
  int Line = 1;
  // Reads Line at the time of the call, so the message names the line reached by then.
  auto Refuse = [&](const std::string& Why) { throw EQvError(Path + ":" + std::to_string(Line) + ": " + Why); };
  // Newlines are copied one for one, also where characters become escapes, so the line numbers the
  // parser gives for this text fit the user's file.
  std::string Parsable;
  Parsable.reserve(Text.size());
  size_t ScannedTo = 0;  // the end of the last value scanned ahead
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    const bool BeyondAscii = static_cast<unsigned char>(C) >= 0x80;
    if (C == '\n') {
      ++Line;
      // Multi-line strings stay open. A one-line string without its closing quote ends here, so
      // the error is left to the parser and the following lines are not misread as text.
      if (State == Comment || State == Basic || State == Literal) State = Plain;  // these end with their line
      Parsable += C;
      continue;
    }
    // Near the end of the text compare sees fewer than three characters and reports a difference,
    // so no bounds check is needed.
    const bool Triple = Text.compare(I, 3, std::string(3, C)) == 0;
    switch (State) {
      case Plain:
        if (BeyondAscii) Refuse("a character beyond ASCII outside a quoted string or a comment (put the text in quotes)");
        // ScannedTo keeps the later digits and signs of a value from starting a scan of their own:
        // in "1979-05-27" the scan runs once.
        if (I >= ScannedTo && (std::isdigit(static_cast<unsigned char>(C)) || C == '+' || C == '-')) {
          ScannedTo = ScannedValueEnd(Text, I);
          for (size_t J = I; J < ScannedTo; ++J)
            if (static_cast<unsigned char>(Text[J]) >= 0x80)
              Refuse("a character beyond ASCII in a number, a date or a time (put the text in quotes)");
        }
        if (C == '#') State = Comment;
        if (C == '"') State = Triple ? MultiBasic : Basic;
        if (C == '\'') State = Triple ? MultiLiteral : Literal;
        // The two extra quotes are copied here and the third by the line after the switch. Without
        // the skip, the second quote of an opening run would be taken for content.
        if (Triple && (C == '"' || C == '\'')) {
          Parsable.append(2, C);
          I += 2;
        }
        break;
      case Basic:
      case MultiBasic:
        if (C == '\\') {
          if (I + 1 < Text.size() && static_cast<unsigned char>(Text[I + 1]) >= 0x80)
            Refuse("a backslash before a character beyond ASCII starts no escape (write \\\\ for a backslash)");
          Parsable += C;
          ++I;  // the escaped character, whatever it is
          // The text ends right after a backslash; the parser gets it as it is and reports the
          // unfinished string.
          if (I == Text.size()) return Parsable;
          // This newline never reaches the branch at the top of the loop, so it is counted here.
          if (Text[I] == '\n') ++Line;
          Parsable += Text[I];
          continue;
        }
        if (State == MultiBasic && BeyondAscii) {
          uint32_t Code = 0;
          // A length of 0 leaves the byte as it is, for the parser to judge.
          if (const size_t Length = Utf8CharLength(Text, I, Code)) {
            char Escape[11];
            std::snprintf(Escape, sizeof Escape, Code > 0xFFFF ? "\\U%08X" : "\\u%04X", unsigned(Code));
            Parsable += Escape;
            I += Length - 1;
            continue;
          }
        }
        // In a multi-line string a lone quote or a pair is content; three in a row close it.
        if (C == '"' && (State == Basic || Triple)) {
          // A closing run may hold two quotes of the string's own.
          for (; I + 1 < Text.size() && Text[I + 1] == '"'; ++I) Parsable += C;
          State = Plain;
        }
        break;
      case Literal:
      case MultiLiteral:
        // The whole run of quotes belongs to the closing, as in '''it'''' where the first of the
        // four is text. A quote left over would open a new string in the Plain state.
        if (C == '\'' && (State == Literal || Triple)) {
          for (; State == MultiLiteral && I + 1 < Text.size() && Text[I + 1] == '\''; ++I) Parsable += C;
          State = Plain;
        }
        break;
      case Comment:
        break;
    }
    Parsable += C;
  }
  return Parsable;
}

// Reads one project file, keeping the line of every key it takes.
class TReader {
public:
  // Keeps a reference, so the project must outlive the reader.
  explicit TReader(TProject& Project) : FProject(Project) {}

  // Fails on any key of Table not in Known, naming the closest known key.
  void OnlyKeys(const toml::table& Table, const std::string& Prefix, std::initializer_list<const char*> Known) {
    // Fail throws, so the first unknown key met ends the reading. The sections call this before
    // they read values, so a misspelt key is named as such and not reported as a missing one.
    for (const auto& [Key, Node] : Table) {
      const std::string Name(Key.str());
      if (std::find_if(Known.begin(), Known.end(), [&](const char* K) { return Name == K; }) != Known.end()) continue;
      std::string Hint;
      for (const char* K : Known)
        if (Distance(Name, K) <= 2) Hint = std::string("; did you mean '") + K + "'?";
      Fail(Key.source().begin.line, Prefix + Name, "unknown key" + Hint);
    }
  }

  // Null for an absent table, which the callers of optional sections take as "keep the defaults".
  // The pointer leads into the parsed tree and is valid as long as Root in LoadProject.
  const toml::table* Table(const toml::table& Parent, const std::string& Name) {
    const toml::node* Node = Parent.get(Name);
    if (Node == nullptr) return nullptr;
    if (!Node->is_table()) Fail(Line(*Node), Name, "must be a table ([" + Name + "])");
    return Node->as_table();
  }

  // An array of tables ([[Name]]); empty when absent.
  std::vector<const toml::table*> Tables(const toml::table& Parent, const std::string& Prefix,
                                         const std::string& Name) {
    std::vector<const toml::table*> Result;
    const toml::node* Node = Parent.get(Name);
    if (Node == nullptr) return Result;
    const toml::array* Array = Node->as_array();
    if (Array == nullptr) Fail(Line(*Node), Prefix + Name, "must be a list of tables ([[" + Prefix + Name + "]])");
    // Items are checked one by one since a TOML array may mix types. An empty array gives an empty
    // result, like an absent one.
    for (const toml::node& Item : *Array) {
      if (!Item.is_table()) Fail(Line(Item), Prefix + Name, "must be a list of tables ([[" + Prefix + Name + "]])");
      Result.push_back(Item.as_table());
    }
    return Result;
  }

  // An absent key returns false and leaves Value untouched, so callers put the default in first.
  // True means just that the key is there: its text may be empty, which is why required keys are
  // tested for that too.
  bool String(const toml::table& Table, const std::string& Prefix, const char* Name, std::string& Value) {
    const toml::node* Node = Table.get(Name);
    if (Node == nullptr) return false;
    // Noted before the type check and before the caller's own checks, so these find the line in
    // Lines.
    Note(Prefix + Name, *Node);
    if (!Node->is_string()) Fail(Line(*Node), Prefix + Name, "must be a text in quotes");
    Value = Node->as_string()->get();
    return true;
  }

  bool Bool(const toml::table& Table, const std::string& Prefix, const char* Name, bool& Value) {
    const toml::node* Node = Table.get(Name);
    if (Node == nullptr) return false;
    Note(Prefix + Name, *Node);
    // Numbers and quoted texts are not converted: wrap = 1 or wrap = "true" is refused.
    if (!Node->is_boolean()) Fail(Line(*Node), Prefix + Name, "must be true or false");
    Value = Node->as_boolean()->get();
    return true;
  }

  bool Integer(const toml::table& Table, const std::string& Prefix, const char* Name, int64_t& Value) {
    const toml::node* Node = Table.get(Name);
    if (Node == nullptr) return false;
    Note(Prefix + Name, *Node);
    // A float is refused even if it has no fraction, such as 65536.0.
    if (!Node->is_integer()) Fail(Line(*Node), Prefix + Name, "must be a whole number");
    Value = Node->as_integer()->get();
    return true;
  }

  void Strings(const toml::table& Table, const std::string& Prefix, const char* Name,
               std::vector<std::string>& Values) {
    const toml::node* Node = Table.get(Name);
    if (Node == nullptr) return;
    Note(Prefix + Name, *Node);
    const toml::array* Array = Node->as_array();
    if (Array == nullptr) Fail(Line(*Node), Prefix + Name, "must be a list of texts, e.g. [\"a\", \"b\"]");
    for (const toml::node& Item : *Array) {
      if (!Item.is_string()) Fail(Line(Item), Prefix + Name, "must be a list of texts, e.g. [\"a\", \"b\"]");
      // Adds to Values without clearing it first. An item of another type ends the reading with
      // the line of that item.
      Values.push_back(Item.as_string()->get());
    }
  }

  // A text that must be one of Choices; its index.
  template <size_t N>
  bool Choice(const toml::table& Table, const std::string& Prefix, const char* Name, const char* const (&Choices)[N],
              size_t& Index) {
    std::string Value;
    if (!String(Table, Prefix, Name, Value)) return false;
    // The comparison is exact, case included. Index changes only on a match, so callers use it
    // when the result is true.
    for (size_t I = 0; I < N; ++I)
      if (Value == Choices[I]) {
        Index = I;
        return true;
      }
    std::string List;
    for (size_t I = 0; I < N; ++I) List += std::string(I ? ", " : "") + "\"" + Choices[I] + "\"";
    // String has noted the line by now. Fail never returns, so the function needs no return after
    // it.
    Fail(FProject.Lines[Prefix + Name], Prefix + Name, "is \"" + Value + "\"; use one of " + List);
  }

  [[noreturn]] void Fail(int Line, const std::string& Key, const std::string& Why) const {
    // The form "path:line: key: reason" is also what TProject::Where begins, so errors from
    // reading and from later steps look alike.
    throw EQvError(FProject.Path + ":" + std::to_string(Line) + ": " + Key + ": " + Why);
  }

  // Keeps the line of the value, not of the key's name. Callers build names with their prefix,
  // such as "files[2].source", and Where must be asked with the same spelling.
  void Note(const std::string& Key, const toml::node& Node) { FProject.Lines[Key] = Line(Node); }
  static int Line(const toml::node& Node) { return int(Node.source().begin.line); }

private:
  TProject& FProject;
};

// The index that Choice finds here picks the entry of Methods below, so both lists must keep the
// same order and length.
const char* const MethodNames[] = {"store", "quorrel", "brenvik", "auto"};
const TMethod Methods[] = {mtStore, mtQuorrel, mtBrenvik, mtAuto};

// The one section that must exist, with id and name as its required keys. It fills the name and
// registry key that later sections build on.
void ReadProduct(TReader& R, const toml::table& Root, TProject& P) {
  const toml::table* T = R.Table(Root, "product");
  if (T == nullptr) throw EQvError(P.Path + ": the project has no [product] table");
  R.OnlyKeys(*T, "product.", {"id", "name", "version", "publisher", "registry_key"});
  const int Line = TReader::Line(*T);
  if (!R.String(*T, "product.", "id", P.Id) || P.Id.empty()) R.Fail(Line, "product.id", "is required");
  if (P.Id.find_first_of("\\/") != std::string::npos)
    R.Fail(P.Lines["product.id"], "product.id", "must not hold \\ or / (it names a registry key)");
  if (!R.String(*T, "product.", "name", P.Name) || P.Name.empty()) R.Fail(Line, "product.name", "is required");
  // Caught before String can give its general message: an unquoted 1.10 is a float in TOML and
  // equal to 1.1, so the minor version would be lost.
  if (const toml::node* Version = T->get("version"); Version != nullptr && !Version->is_string())
    R.Fail(TReader::Line(*Version), "product.version", "must be a text in quotes, e.g. \"1.10\"");
  std::string Version;
  if (R.String(*T, "product.", "version", Version)) {
    const size_t Dot = Version.find('.');
    // Without a dot, substr takes the whole text: "2" gives 2 and 0, and "1.10" gives 1 and 10.
    // "1.2.3" leaves "2.3" as the minor part and "1." leaves nothing; both are refused.
    const std::string Major = Version.substr(0, Dot);
    const std::string Minor = Dot == std::string::npos ? "0" : Version.substr(Dot + 1);
    const auto Number = [](const std::string& S) {
      // At most nine digits, so the largest value is 999999999, which fits an int, and std::stoi
      // below cannot throw.
      return !S.empty() && S.size() <= 9 && S.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!Number(Major) || !Number(Minor))
      R.Fail(P.Lines["product.version"], "product.version", "is \"" + Version + "\"; write MAJOR or MAJOR.MINOR");
    P.MajorVersion = std::stoi(Major);
    P.MinorVersion = std::stoi(Minor);
  }
  R.String(*T, "product.", "publisher", P.Publisher);
  R.String(*T, "product.", "registry_key", P.RegistryKey);
}

void ReadInstall(TReader& R, const toml::table& Root, TProject& P) {
  // Set before the check for a missing table, so a project without [install] gets this folder too.
  // No backslash is put between, as the macro's value ends in one.
  P.DefaultDir = "<PROGRAMFILES>" + P.Name;
  const toml::table* T = R.Table(Root, "install");
  if (T == nullptr) return;
  R.OnlyKeys(*T, "install.", {"folder", "folders", "layout", "disk_size", "method"});
  R.String(*T, "install.", "folder", P.DefaultDir);
  R.Strings(*T, "install.", "folders", P.Folders);
  static const char* const Layouts[] = {"sfx", "disks"};
  size_t Layout = 0;
  // Layout and Method are starting values for Choice and count only if it returns true; otherwise
  // P keeps its own default.
  if (R.Choice(*T, "install.", "layout", Layouts, Layout)) P.Layout = Layout == 0 ? lySelfExtract : lyDisks;
  const bool HasDiskSize = R.Integer(*T, "install.", "disk_size", P.DiskSize);
  // The three checks build on each other: "disks" needs a size, a size needs "disks", and the
  // minimum is tested once both agree. 65536 is accepted, 65535 and negative numbers are not.
  if (P.Layout == lyDisks && !HasDiskSize)
    R.Fail(P.Lines["install.layout"], "install.disk_size", "is required with layout \"disks\" (bytes per disk)");
  if (HasDiskSize && P.Layout != lyDisks)
    R.Fail(P.Lines["install.disk_size"], "install.disk_size", "applies only to layout \"disks\"");
  if (HasDiskSize && P.DiskSize < 64 * 1024)
    R.Fail(P.Lines["install.disk_size"], "install.disk_size", "must be at least 65536 bytes");
  size_t Method = 0;
  if (R.Choice(*T, "install.", "method", MethodNames, Method)) P.Method = Methods[Method];
}

// The keys are optional and the paths are stored as written; nothing is opened here.
void ReadWizard(TReader& R, const toml::table& Root, TProject& P) {
  const toml::table* T = R.Table(Root, "wizard");
  if (T == nullptr) return;
  R.OnlyKeys(*T, "wizard.", {"readme", "license", "picture", "wrap"});
  R.String(*T, "wizard.", "readme", P.Readme);
  R.String(*T, "wizard.", "license", P.License);
  R.String(*T, "wizard.", "picture", P.Picture);
  R.Bool(*T, "wizard.", "wrap", P.Wrap);
}

void ReadFiles(TReader& R, const toml::table& Root, TProject& P) {
  size_t Index = 0;
  for (const toml::table* T : R.Tables(Root, "", "files")) {
    TFileSpec Spec;
    // Counted from 1 in the order of the file. The name serves as prefix for the keys below, as
    // the entry in Lines, and later as the way CollectPayload refers to this table.
    Spec.Key = "files[" + std::to_string(++Index) + "]";
    const std::string Prefix = Spec.Key + ".";
    // Gives Where a line for the table as a whole, needed when a message is about the table and
    // not about one of its keys.
    P.Lines[Spec.Key] = TReader::Line(*T);
    R.OnlyKeys(*T, Prefix, {"source", "destination", "method"});
    if (!R.String(*T, Prefix, "source", Spec.Source) || Spec.Source.empty())
      R.Fail(TReader::Line(*T), Prefix + "source", "is required");
    // The default when no destination is given. No line is noted then, and Where falls back to
    // naming the file and the key alone.
    Spec.Destination = "<INSTALLDIR>";
    R.String(*T, Prefix, "destination", Spec.Destination);
    size_t Method = 0;
    if (R.Choice(*T, Prefix, "method", MethodNames, Method)) {
      Spec.Method = Methods[Method];
      // Tells a method chosen for this table from none at all; without it, CollectPayload takes
      // the project's method.
      Spec.HasMethod = true;
    }
    P.Files.push_back(Spec);
  }
  // An absent list and an empty one both end up here.
  if (P.Files.empty()) throw EQvError(P.Path + ": the project installs no files: add a [[files]] table");
}

void ReadShortcuts(TReader& R, const toml::table& Root, TProject& P) {
  size_t Index = 0;
  for (const toml::table* T : R.Tables(Root, "", "shortcuts")) {
    TShortcut Link;
    Link.Key = "shortcuts[" + std::to_string(++Index) + "]";
    const std::string Prefix = Link.Key + ".";
    P.Lines[Link.Key] = TReader::Line(*T);
    // Tested before the keys are read, so the first table over the limit is reported even if its
    // content is wrong as well.
    if (Index > MaxShortcuts)
      R.Fail(TReader::Line(*T), Link.Key, "the installer makes at most " + std::to_string(MaxShortcuts) + " shortcuts");
    R.OnlyKeys(*T, Prefix, {"link", "target"});
    if (!R.String(*T, Prefix, "link", Link.Link) || Link.Link.empty())
      R.Fail(TReader::Line(*T), Prefix + "link", "is required");
    if (!R.String(*T, Prefix, "target", Link.Target) || Link.Target.empty())
      R.Fail(TReader::Line(*T), Prefix + "target", "is required");
    P.Shortcuts.push_back(Link);
  }
}

void ReadRegistry(TReader& R, const toml::table& Root, TProject& P) {
  const toml::table* T = R.Table(Root, "registry");
  if (T == nullptr) return;
  R.OnlyKeys(*T, "registry.", {"root", "key", "values"});
  static const char* const Roots[] = {"application", "HKLM", "HKCU", "HKCR"};
  size_t RootIndex = 0;
  // The index becomes the enum value directly, so Roots has to list its names in the order of
  // TRegRoot.
  if (R.Choice(*T, "registry.", "root", Roots, RootIndex)) P.RegRoot = TRegRoot(RootIndex);
  R.String(*T, "registry.", "key", P.RegSubKey);
  size_t Index = 0;
  for (const toml::table* V : R.Tables(*T, "registry.", "values")) {
    TRegValue Value;
    Value.Key = "registry.values[" + std::to_string(++Index) + "]";
    const std::string Prefix = Value.Key + ".";
    P.Lines[Value.Key] = TReader::Line(*V);
    // Index already counts this value, so exactly MaxRegValues are accepted.
    if (Index > MaxRegValues)
      R.Fail(TReader::Line(*V), Value.Key,
             "the installer writes at most " + std::to_string(MaxRegValues) + " registry values");
    R.OnlyKeys(*V, Prefix, {"name", "data", "expand"});
    if (!R.String(*V, Prefix, "name", Value.Name) || Value.Name.empty())
      R.Fail(TReader::Line(*V), Prefix + "name", "is required");
    R.String(*V, Prefix, "data", Value.Data);
    R.Bool(*V, Prefix, "expand", Value.Expand);
    P.RegValues.push_back(Value);
  }
  // These two checks wait until the values are read, because a missing key matters only if there
  // is something to write. The first needs ReadProduct to have run, for RegistryKey.
  if (!P.RegValues.empty() && P.RegRoot == rrApplication && P.RegistryKey.empty())
    R.Fail(P.Lines["registry.values[1]"], "registry.values",
           "go below product.registry_key, which is empty: set it, or set registry.root");
  if (!P.RegValues.empty() && P.RegRoot != rrApplication && P.RegSubKey.empty())
    R.Fail(P.Lines["registry.root"], "registry.key", "is required with root \"" + std::string(Roots[RootIndex]) + "\"");
}

void ReadRun(TReader& R, const toml::table& Root, TProject& P) {
  const toml::table* T = R.Table(Root, "run");
  if (T == nullptr) return;
  R.OnlyKeys(*T, "run.", {"program", "confirm", "caption"});
  if (!R.String(*T, "run.", "program", P.RunPath) || P.RunPath.empty())
    R.Fail(TReader::Line(*T), "run.program", "is required in [run]");
  R.Bool(*T, "run.", "confirm", P.RunConfirm);
  // The default caption, built from the product's name and replaced if the key is given. It is set
  // after the early return, so a project without [run] gets no caption here.
  P.RunCaption = P.Name + " を起動する";
  R.String(*T, "run.", "caption", P.RunCaption);
}

void ReadSign(TReader& R, const toml::table& Root, TProject& P) {
  const toml::table* T = R.Table(Root, "sign");
  if (T == nullptr) return;
  // Comes before OnlyKeys, which would call this key merely unknown. The message tells the user
  // where a password belongs and does not repeat the value.
  if (const toml::node* Password = T->get("password"))
    R.Fail(TReader::Line(*Password), "sign.password",
           "a password is never written into the project: name the environment variable that holds it "
           "(password_env) or a file (password_file)");
  R.OnlyKeys(*T, "sign.", {"pkcs12", "certificate", "key", "password_env", "password_file", "timestamp"});
  TSignSpec& S = P.Sign;
  // The table's presence alone turns signing on; the checks below then make sure there is a key to
  // sign with.
  S.Enabled = true;
  P.Lines["sign"] = TReader::Line(*T);
  R.String(*T, "sign.", "pkcs12", S.Pkcs12);
  R.String(*T, "sign.", "certificate", S.Certificate);
  R.String(*T, "sign.", "key", S.Key);
  R.String(*T, "sign.", "password_env", S.PasswordEnv);
  R.String(*T, "sign.", "password_file", S.PasswordFile);
  R.String(*T, "sign.", "timestamp", S.Timestamp);
  // True if even one of the two is given, so half a pair is seen as an attempt at a pair and gets
  // its own message further down.
  const bool Pair = !S.Certificate.empty() || !S.Key.empty();
  if (S.Pkcs12.empty() && !Pair)
    R.Fail(TReader::Line(*T), "sign", "needs a PKCS#12 file (pkcs12), or a certificate and its key");
  if (!S.Pkcs12.empty() && Pair)
    R.Fail(P.Lines["sign.pkcs12"], "sign.pkcs12", "and certificate and key exclude each other: give one of them");
  // Pair with an empty certificate means that the key was given, so its line is in Lines. The next
  // check is the mirror image.
  if (S.Certificate.empty() && Pair) R.Fail(P.Lines["sign.key"], "sign.certificate", "is required with sign.key");
  if (S.Key.empty() && Pair) R.Fail(P.Lines["sign.certificate"], "sign.key", "is required with sign.certificate");
  if (!S.PasswordEnv.empty() && !S.PasswordFile.empty())
    R.Fail(P.Lines["sign.password_file"], "sign.password_file", "and sign.password_env exclude each other");
  // The scheme is compared as written, in lower case. An empty timestamp passes as not given.
  if (!S.Timestamp.empty() && S.Timestamp.rfind("http://", 0) != 0 && S.Timestamp.rfind("https://", 0) != 0)
    R.Fail(P.Lines["sign.timestamp"], "sign.timestamp", "must be an http:// or https:// URL");
}

// Both paths are optional; without them P keeps what it started with.
void ReadBuild(TReader& R, const toml::table& Root, TProject& P) {
  const toml::table* T = R.Table(Root, "build");
  if (T == nullptr) return;
  R.OnlyKeys(*T, "build.", {"setup", "uninstaller"});
  R.String(*T, "build.", "setup", P.Setup);
  R.String(*T, "build.", "uninstaller", P.Uninstaller);
}

}  // namespace

std::string TProject::Where(const std::string& Key) const {
  const auto Found = Lines.find(Key);
  if (Found == Lines.end()) return Path + ": " + Key;
  return Path + ":" + std::to_string(Found->second) + ": " + Key;
}

std::string TProject::SourcePath(const std::string& Relative) const {
  // Relative paths are taken from the project's folder, not from the current directory, so a build
  // gives the same result wherever it is started.
  const std::filesystem::path Given = PathFromUtf8(Relative);
  if (Given.is_absolute()) return Relative;
  return Utf8FromPath(PathFromUtf8(Folder) / Given);
}

TProject LoadProject(const std::string& Path) {
  TProject P;
  P.Path = Path;
  // Made absolute first: for a bare "app.toml" parent_path alone would be empty. Joining "" leaves
  // a separator at the end.
  P.Folder = Utf8FromPath(std::filesystem::absolute(PathFromUtf8(Path)).parent_path() / "");
  std::string Bytes = ReadWholeFile(Path);
  // Windows editors may begin a UTF-8 file with a byte-order mark: no part of the project.
  if (Bytes.rfind("\xEF\xBB\xBF", 0) == 0) Bytes.erase(0, 3);
  const std::string Text = ParsableText(Path, Bytes);
  // Declared outside the try block because the Read functions below work with pointers into it. P
  // receives copies, so the tree may go when the function ends.
  toml::table Root;
  try {
    Root = toml::parse(Text, Path);
  } catch (const toml::parse_error& Error) {
    // Turns the parser's exception into the one error type used here, with the line in the same
    // place as in TReader's messages.
    throw EQvError(Path + ":" + std::to_string(Error.source().begin.line) + ": " + std::string(Error.description()));
  }
  TReader R(P);
  R.OnlyKeys(Root, "", {"product", "install", "wizard", "files", "shortcuts", "registry", "run", "sign", "build"});
  // Must come first: ReadInstall and ReadRun build defaults from P.Name, and ReadRegistry looks at
  // P.RegistryKey.
  ReadProduct(R, Root, P);
  ReadInstall(R, Root, P);
  ReadWizard(R, Root, P);
  ReadFiles(R, Root, P);
  ReadShortcuts(R, Root, P);
  ReadRegistry(R, Root, P);
  ReadRun(R, Root, P);
  ReadSign(R, Root, P);
  ReadBuild(R, Root, P);
  return P;
}
