/*
 * Expands the project's file specifications into a flat list of single files with their
 * destinations. CollectPayload starts from the fixed folders of a pattern, lets Walk match the
 * remaining parts against the file system with GlobMatch, sorts what was found and joins it to the
 * destination that ScriptPath normalised. One map keyed by PathKey lives across the
 * specifications, so a clash between two tables is caught just like one inside a single table.
 * Problems found on the way are thrown as EQvError with the place in the project that caused them.
 */
#include "Payload.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "Files.h"

namespace fs = std::filesystem;

namespace {

// The macros of the installer's folder table.
const char* const Macros[] = {
    "INSTALLDIR",      "PROGRAMFILES",   "DESKTOP",          "STARTMENU",      "PROGRAMS",       "STARTUP",
    "MYDOCUMENT",      "FAVORITES",      "APPDATA",          "LOCAL_APPDATA",  "COMMON_DESKTOP", "COMMON_STARTMENU",
    "COMMON_PROGRAMS", "COMMON_STARTUP", "COMMON_FAVORITES", "COMMON_APPDATA", "WINDOWS",        "SYSTEM"};

// Changes a to z and nothing else: bytes of multi-byte UTF-8 characters pass through intact, and
// the result does not depend on the locale.
std::string AsciiUpper(std::string Text) {
  for (char& C : Text)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return Text;
}

bool HasGlob(const std::string& Part) { return Part.find_first_of("*?") != std::string::npos; }

// The parts of a source pattern, split at "/" (and "\", which a Windows
// user may write).
std::vector<std::string> SplitPattern(const std::string& Pattern) {
  // Empty parts are dropped, so "Data//a.txt" and "/Data/a.txt" both give "Data" and "a.txt". The
  // leading separator is lost here, which is why CollectPayload asks the pattern itself whether it
  // is absolute.
  std::vector<std::string> Parts;
  std::string Part;
  for (char C : Pattern) {
    if (C == '/' || C == '\\') {
      if (!Part.empty()) Parts.push_back(Part);
      Part.clear();
    } else {
      Part += C;
    }
  }
  if (!Part.empty()) Parts.push_back(Part);
  return Parts;
}

// Relative decides order, duplicates and destination; Path becomes the payload's source.
struct TFound {
  std::string Relative;  // below the table's folder, "/"-separated
  std::string Path;
};

// Every regular file below Folder whose relative parts match Parts from
// index I on; "**" stands for any number of folders, none included.
void Walk(const fs::path& Folder, const std::string& Relative, const std::vector<std::string>& Parts, size_t I,
          std::vector<TFound>& Found) {
  const bool AnyDepth = Parts[I] == "**";
  const bool Last = I + 1 == Parts.size();
  if (AnyDepth && !Last) Walk(Folder, Relative, Parts, I + 1, Found);
  std::error_code Error;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Folder, Error)) {
    const std::string Name = Utf8FromPath(Entry.path().filename());
    const std::string Child = Relative.empty() ? Name : Relative + "/" + Name;
    // An entry whose type cannot be read counts as neither folder nor file and is passed over.
    std::error_code Ignored;
    const bool IsFolder = Entry.is_directory(Ignored);
    const bool IsFile = Entry.is_regular_file(Ignored);
    if (AnyDepth) {
      if (IsFolder) Walk(Entry.path(), Child, Parts, I, Found);
      if (IsFile && Last) Found.push_back({Child, Utf8FromPath(Entry.path())});
    } else if (GlobMatch(Parts[I], Name)) {
      if (IsFile && Last) Found.push_back({Child, Utf8FromPath(Entry.path())});
      if (IsFolder && !Last) Walk(Entry.path(), Child, Parts, I + 1, Found);
    }
  }
  // A folder that cannot be opened gives an empty iteration with Error set, so the loop runs zero
  // times and the failure surfaces here.
  if (Error) throw EQvError("cannot list " + Utf8FromPath(Folder) + ": " + Error.message());
}

// A destination folder in the script's form, ending in "\" unless it is a
// bare macro (whose value ends in one already).
std::string AsFolder(const std::string& Path) {
  // An empty path is tested first because back() needs a character.
  if (Path.empty() || Path.back() == '\\' || Path.back() == '>') return Path;
  return Path + "\\";
}

std::string Backslashes(std::string Text) {
  std::replace(Text.begin(), Text.end(), '/', '\\');
  return Text;
}

}  // namespace

// Greedy matching with one point of return. StarP and StarN remember the latest "*" and where its
// run began; on a mismatch the run grows by one byte and matching resumes after the star. For
// "*.dat" and "a.b.dat", the "." first matches at "a.", fails at "b", and the run grows until it
// is "a.b". Going back to the latest star is enough, since an earlier one could gain nothing more.
// Case counts.
bool GlobMatch(const std::string& Pattern, const std::string& Name) {
  const auto Continuation = [&](size_t N) { return (static_cast<unsigned char>(Name[N]) & 0xC0) == 0x80; };
  size_t P = 0, N = 0, StarP = std::string::npos, StarN = 0;
  while (N < Name.size()) {
    if (P < Pattern.size() && Pattern[P] == '?') {
      // One whole UTF-8 character.
      ++P, ++N;
      while (N < Name.size() && Continuation(N)) ++N;
    } else if (P < Pattern.size() && Pattern[P] == '*') {
      StarP = P++, StarN = N;
    } else if (P < Pattern.size() && Pattern[P] == Name[N]) {
      ++P, ++N;
    } else if (StarP != std::string::npos) {
      P = StarP + 1, N = ++StarN;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == '*') ++P;
  return P == Pattern.size();
}

std::string ScriptPath(const std::string& Path, const std::string& Where) {
  // The replacement keeps the length, so a position found in Text also holds in Path, which the
  // message below quotes as the user wrote it.
  std::string Text = Backslashes(Path);
  if (!Text.empty() && Text[0] == '<') {
    const size_t Close = Text.find('>');
    const std::string Name = Close == std::string::npos ? "" : AsciiUpper(Text.substr(1, Close - 1));
    // An unclosed "<" leaves Name empty, which is in no table entry, so it fails here too and
    // Close is a real position afterwards.
    if (std::find(std::begin(Macros), std::end(Macros), Name) == std::end(Macros))
      throw EQvError(Where + ": '" + Path.substr(0, Close == std::string::npos ? Path.size() : Close + 1) +
                     "' is not a path macro (use <INSTALLDIR>, <PROGRAMFILES>, <PROGRAMS>, <DESKTOP> ...)");
    std::string Rest = Text.substr(Close + 1);
    while (!Rest.empty() && Rest[0] == '\\') Rest.erase(0, 1);  // the macro's value ends in "\" already
    return "<" + Name + ">" + Rest;
  }
  // Drive paths and network paths stay as they are. Others lose their leading backslashes:
  // "/Data/a.txt" becomes "<INSTALLDIR>Data\a.txt". An empty path gives the bare macro, so the
  // result is never empty.
  const bool Absolute = Text.size() >= 2 && Text[1] == ':';
  if (Absolute || Text.rfind("\\\\", 0) == 0) return Text;
  while (!Text.empty() && Text[0] == '\\') Text.erase(0, 1);
  return "<INSTALLDIR>" + Text;
}

std::string PathKey(const std::string& ScriptPath) {
  // The key is for comparing, not for writing. With the trailing backslashes gone,
  // "<INSTALLDIR>Data\" and "<INSTALLDIR>data" share one key.
  std::string Key = AsciiUpper(ScriptPath);
  while (!Key.empty() && Key.back() == '\\') Key.pop_back();
  return Key;
}

std::vector<TPayloadFile> CollectPayload(const TProject& Project) {
  std::vector<TPayloadFile> Files;
  std::map<std::string, size_t> ByDestination;
  for (const TFileSpec& Spec : Project.Files) {
    const std::string Where = Project.Where(Spec.Key + ".source");
    const std::string DestWhere = Project.Where(Spec.Key + ".destination");
    const std::string Destination = ScriptPath(Spec.Destination, DestWhere);
    const std::vector<std::string> Parts = SplitPattern(Spec.Source);
    const bool Absolute = PathFromUtf8(Spec.Source).is_absolute();

    // The fixed folders before the first pattern part.
    size_t FirstGlob = 0;
    while (FirstGlob < Parts.size() && !HasGlob(Parts[FirstGlob]) && Parts[FirstGlob] != "**") ++FirstGlob;
    fs::path Base = Absolute ? PathFromUtf8(Spec.Source).root_path() : PathFromUtf8(Project.Folder);
    for (size_t I = 0; I < FirstGlob; ++I) Base /= PathFromUtf8(Parts[I]);

    std::vector<TFound> Found;
    std::error_code Error;
    bool SingleFile = false;
    if (FirstGlob == Parts.size()) {
      if (fs::is_regular_file(Base, Error)) {
        Found.push_back({Parts.back(), Utf8FromPath(Base)});
        SingleFile = true;
      } else if (fs::is_directory(Base, Error)) {
        Walk(Base, "", {"**"}, 0, Found);
      } else {
        throw EQvError(Where + ": " + Utf8FromPath(Base) + " does not exist");
      }
    } else if (fs::is_directory(Base, Error)) {
      // A missing base folder is no error of its own here: Found stays empty and the next check
      // reports that nothing matched.
      Walk(Base, "", Parts, FirstGlob, Found);
    }
    if (Found.empty()) throw EQvError(Where + ": '" + Spec.Source + "' matches no file");
    // Directory order differs between file systems; sorting makes the payload repeatable. "/"
    // takes part as a byte, so "a.txt" comes before "a/b.txt".
    std::sort(Found.begin(), Found.end(), [](const TFound& A, const TFound& B) { return A.Relative < B.Relative; });
    // A pattern with two "**" reaches the same file by several splits of the folders. The sort has
    // put such repeats side by side, as unique needs.
    Found.erase(std::unique(Found.begin(), Found.end(),
                            [](const TFound& A, const TFound& B) { return A.Relative == B.Relative; }),
                Found.end());

    // A single file goes to the destination itself unless that names a folder.
    const bool IntoFolder = !SingleFile || Destination.back() == '\\' || Destination.back() == '>';
    for (const TFound& F : Found) {
      TPayloadFile File;
      File.Source = F.Path;
      File.Destination = IntoFolder ? AsFolder(Destination) + Backslashes(F.Relative) : Destination;
      File.Method = Spec.HasMethod ? Spec.Method : Project.Method;
      File.Size = int64_t(fs::file_size(PathFromUtf8(F.Path), Error));
      // On failure file_size returns a value that means nothing, so Error is looked at before the
      // size.
      if (Error) throw EQvError(Where + ": cannot read the size of " + F.Path);
      if (File.Size >= MaxFileSize)
        throw EQvError(Where + ": " + F.Path + " is " + std::to_string(File.Size) +
                       " bytes; the installer takes files below 2 GB (2147483648 bytes)");
      File.Key = Spec.Key;
      // Files.size() is the index this file gets from the push_back below. An index stays valid
      // when the vector grows, where a pointer would not.
      const auto [Previous, Fresh] = ByDestination.emplace(PathKey(File.Destination), Files.size());
      if (!Fresh) {
        const TPayloadFile& Other = Files[Previous->second];
        throw EQvError(Where + ": " + F.Path + " and " + Other.Source + " (" + Project.Where(Other.Key) +
                       ") both go to " + File.Destination);
      }
      Files.push_back(File);
    }
  }
  return Files;
}
