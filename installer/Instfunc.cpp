/*
 * Turns a path that begins with a bracketed folder name into a real one, fills the table those
 * names look up, and tells whether a directory belongs to the system. InitFolders comes first: it
 * has GetSystemFolders query the system, then expands the default folder against the fresh table.
 * Folder paths pass through AddLastDelimiter before they are stored, so ExpandMacro can join entry
 * and rest without a separator, and IsSystemFolder can compare by plain prefix.
 */
#include "Instfunc.h"

#include "Registry.h"
#include "SysUtils.h"

// The order must follow TSystemFolder, shifted by one for the install folder: sfDesktop is 1, so
// its name stands at index 2.
const std::array<const char*, SystemFolderCount + 1> MacroNames = {
    "INSTALLDIR",      "PROGRAMFILES",   "DESKTOP",          "STARTMENU",      "PROGRAMS",       "STARTUP",
    "MYDOCUMENT",      "FAVORITES",      "APPDATA",          "LOCAL_APPDATA",  "COMMON_DESKTOP", "COMMON_STARTMENU",
    "COMMON_PROGRAMS", "COMMON_STARTUP", "COMMON_FAVORITES", "COMMON_APPDATA", "WINDOWS",        "SYSTEM",
};

// The pointer leads into this table, so it must not outlive it. The comparison is exact, which is
// why ExpandMacro raises the name to upper case first.
const std::string* TFolderTable::Find(const std::string& Name) const {
  if (Name == MacroNames[0]) return &InstallDir;
  for (int I = 0; I < SystemFolderCount; ++I) {
    if (Name == MacroNames[I + 1]) return &System[I];
  }
  return nullptr;
}

std::string TFolderTable::ExpandMacro(const std::string& Text) const {
  if (Text.empty() || Text[0] != '<') return Text;
  const size_t Close = Text.find('>');
  // The name between the brackets needs at least one character.
  if (Close == std::string::npos || Close < 2) return Text;
  // Macro names are plain ASCII, so ASCII upper case decides every match.
  const std::string Name = UpperCase(Text.substr(1, Close - 1));
  const std::string Rest = Text.substr(Close + 1);
  // A known name whose entry is empty ends like an unknown one: "<APPDATA>x" becomes "x", a
  // relative path.
  if (const std::string* Folder = Find(Name)) return *Folder + Rest;
  return Rest;
}

// Table entries bring their own backslash, so one kept after ">" would be doubled on expansion.
// The name itself is not looked up.
std::string CutMacroDelimiter(const std::string& Text) {
  if (Text.empty() || Text[0] != '<') return Text;
  const size_t Close = Text.find('>');
  // At least two characters must follow ">": a lone trailing "\" stays.
  if (Close == std::string::npos || Close + 2 >= Text.size()) return Text;
  if (Text[Close + 1] != '\\') return Text;
  std::string Result = Text;
  Result.erase(Close + 1, 1);
  return Result;
}

std::string CutLastDelimiter(const std::string& Text) {
  std::string Result = CutMacroDelimiter(Text);
  const size_t Length = Result.size();
  if (Length == 0 || Result[Length - 1] != '\\') return Result;
  // "C:\a\" becomes "C:\a" and "<DESKTOP>\" becomes "<DESKTOP>". Testing for length 1 first keeps
  // Length - 2 from wrapping around on a lone "\".
  if (Length == 1 || Result[Length - 2] != ':') Result.pop_back();
  return Result;
}

std::string AddLastDelimiter(const std::string& Text) {
  std::string Result = CutMacroDelimiter(Text);
  // Empty text must stay empty, since TFolderFiller reads an empty entry as "not found yet".
  if (!Result.empty() && Result.back() != '\\' && Result.back() != '>') Result += '\\';
  return Result;
}

namespace {

// The shell's numbers for the folders it names.
constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_FAVORITES = 6;
constexpr int CSIDL_STARTUP = 7;
constexpr int CSIDL_STARTMENU = 11;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_COMMON_STARTMENU = 22;
constexpr int CSIDL_COMMON_PROGRAMS = 23;
constexpr int CSIDL_COMMON_STARTUP = 24;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_COMMON_FAVORITES = 31;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_WINDOWS = 36;
constexpr int CSIDL_SYSTEM = 37;
constexpr int CSIDL_PROGRAM_FILES = 38;

// The folder-path function of the library the system's shell generation
// provides it in; released when the lookups are done.
class TFolderPathLibrary {
public:
  explicit TFolderPathLibrary(const std::string& Name) : FLibrary(os::LibraryLoad(Name)) {
    if (FLibrary != 0) FFunction = os::LibraryFunction(FLibrary, os::FolderPathFunctionName);
  }
  ~TFolderPathLibrary() {
    if (FLibrary != 0) os::LibraryFree(FLibrary);
  }
  // A copy would free the same library handle a second time.
  TFolderPathLibrary(const TFolderPathLibrary&) = delete;
  TFolderPathLibrary& operator=(const TFolderPathLibrary&) = delete;

  bool Call(os::TWindowHandle Owner, int Csidl, std::string& Path) const {
    // A library or function that could not be loaded counts as no answer, so the next source gets
    // its turn.
    return FFunction != nullptr && os::CallFolderPath(FFunction, Owner, Csidl, Path);
  }

private:
  os::TLibraryHandle FLibrary;
  void* FFunction = nullptr;
};

// Fills table entries so that the first source with a path wins. It holds references only: the
// table and the library must outlive it.
class TFolderFiller {
public:
  TFolderFiller(TSystemFolders& Folders, os::TWindowHandle Owner, const TFolderPathLibrary& Library)
      : FFolders(Folders), FOwner(Owner), FLibrary(Library) {}

  // Each source is tried only while the entry is still empty.
  void FromFolderPath(TSystemFolder Entry, int Csidl) {
    std::string Path;
    if (FFolders[Entry].empty() && FLibrary.Call(FOwner, Csidl, Path)) Store(Entry, Path);
  }
  void FromSpecialFolder(TSystemFolder Entry, int Csidl) {
    std::string Path;
    if (FFolders[Entry].empty() && os::GetSpecialFolderPath(FOwner, Csidl, Path)) Store(Entry, Path);
  }
  bool Empty(TSystemFolder Entry) const { return FFolders[Entry].empty(); }
  // Overwrites whatever is there, so callers outside the class test Empty first.
  void Store(TSystemFolder Entry, const std::string& Path) { FFolders[Entry] = AddLastDelimiter(Path); }

private:
  TSystemFolders& FFolders;
  os::TWindowHandle FOwner;
  const TFolderPathLibrary& FLibrary;
};

std::string ProgramFilesFromRegistry() {
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!Registry.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false)) return "";
  return Registry.ReadString("ProgramFilesDir");
}

}  // namespace

void GetSystemFolders(TSystemFolders& Folders, os::TWindowHandle Owner) {
  // The filler skips entries that hold something, so without this a second call would keep the old
  // paths.
  Folders = {};
  const os::TOsVersion Version = os::GetOsVersion();
  const bool Nt = Version.Platform == os::opNt;
  // Windows Me and NT 5 on ship the folder-path function in the shell
  // itself; older systems have it in a redistributable library.
  const bool NewShell =
      (Version.Platform == os::opWindows9x && Version.Major == 4 && Version.Minor >= 90) || (Nt && Version.Major >= 5);
  // Version 4.10 of the 9x family fails the test for minor 90 and takes the second library; 4.90
  // takes the first. The library stays loaded until this function returns.
  const TFolderPathLibrary Library(NewShell ? "shell32.dll" : "shfolder.dll");
  TFolderFiller Fill(Folders, Owner, Library);

  Fill.FromFolderPath(sfProgramFiles, CSIDL_PROGRAM_FILES);
  Fill.FromSpecialFolder(sfProgramFiles, CSIDL_PROGRAM_FILES);
  if (Fill.Empty(sfProgramFiles)) Fill.Store(sfProgramFiles, ProgramFilesFromRegistry());

  Fill.FromSpecialFolder(sfDesktop, CSIDL_DESKTOPDIRECTORY);
  Fill.FromSpecialFolder(sfStartMenu, CSIDL_STARTMENU);
  Fill.FromSpecialFolder(sfPrograms, CSIDL_PROGRAMS);
  Fill.FromSpecialFolder(sfStartup, CSIDL_STARTUP);
  Fill.FromFolderPath(sfMyDocument, CSIDL_PERSONAL);
  Fill.FromSpecialFolder(sfMyDocument, CSIDL_PERSONAL);
  Fill.FromSpecialFolder(sfFavorites, CSIDL_FAVORITES);
  // On an older shell both entries stay empty, and so does sfCommonAppData on either platform.
  if (NewShell) {
    Fill.FromSpecialFolder(sfAppData, CSIDL_APPDATA);
    Fill.FromSpecialFolder(sfLocalAppData, CSIDL_LOCAL_APPDATA);
  }

  // The other branch copies the user's entries, so this must come after they are filled.
  if (Nt) {
    Fill.FromSpecialFolder(sfCommonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY);
    Fill.FromSpecialFolder(sfCommonStartMenu, CSIDL_COMMON_STARTMENU);
    Fill.FromSpecialFolder(sfCommonPrograms, CSIDL_COMMON_PROGRAMS);
    Fill.FromSpecialFolder(sfCommonStartup, CSIDL_COMMON_STARTUP);
    Fill.FromSpecialFolder(sfCommonFavorites, CSIDL_COMMON_FAVORITES);
    if (NewShell) Fill.FromSpecialFolder(sfCommonAppData, CSIDL_COMMON_APPDATA);
  } else {
    // The 9x family has no all-users folders: the user's own stand in.
    Folders[sfCommonDesktop] = Folders[sfDesktop];
    Folders[sfCommonStartMenu] = Folders[sfStartMenu];
    Folders[sfCommonPrograms] = Folders[sfPrograms];
    Folders[sfCommonStartup] = Folders[sfStartup];
    Folders[sfCommonFavorites] = Folders[sfFavorites];
    Folders[sfCommonAppData] = Folders[sfAppData];
  }

  Fill.FromFolderPath(sfWindows, CSIDL_WINDOWS);
  Fill.FromSpecialFolder(sfWindows, CSIDL_WINDOWS);
  if (Fill.Empty(sfWindows)) Fill.Store(sfWindows, os::WindowsFolder());

  Fill.FromFolderPath(sfSystem, CSIDL_SYSTEM);
  Fill.FromSpecialFolder(sfSystem, CSIDL_SYSTEM);
  // Needs sfWindows settled above, with its backslash: "C:\Windows\" gives "C:\Windows\System\".
  if (Fill.Empty(sfSystem)) Fill.Store(sfSystem, Folders[sfWindows] + "System\\");
}

void TFolderTable::InitFolders(os::TWindowHandle Owner, const std::string& DefaultDir) {
  // The system folders must be known before the default folder is expanded: "<PROGRAMFILES>App"
  // with "C:\Program Files\" gives "C:\Program Files\App\".
  GetSystemFolders(System, Owner);
  InstallDir.clear();
  InstallDir = AddLastDelimiter(ExpandMacro(DefaultDir));
}

namespace {

// Folders the system names beside those of the table.
constexpr int CSIDL_PROFILE = 40;
constexpr int CSIDL_PROGRAM_FILESX86 = 42;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 44;

// A begins with B, case not counting.
bool StartsWithText(const std::string& A, const std::string& B) {
  // An empty B must not match: it is a prefix of everything, so one unfilled table entry would
  // turn every directory into a system folder.
  return !B.empty() && A.size() >= B.size() && SameText(A.substr(0, B.size()), B);
}

}  // namespace

bool IsSystemFolder(const std::string& Dir, const TSystemFolders& Folders) {
  // The closing backslash makes prefixes end at whole folder names: "C:\Win\" does not begin
  // "C:\Windows\". An empty Dir stays empty and matches nothing.
  const std::string Folder = AddLastDelimiter(Dir);
  if (Folder.size() == 3 && Folder[1] == ':' && Folder[2] == '\\') return true;
  // Here Dir is the longer text: "C:\Windows\Temp\" begins with "C:\Windows\".
  if (StartsWithText(Folder, Folders[sfWindows]) || StartsWithText(Folder, Folders[sfSystem])) return true;
  // Here the entry is the longer text, so "C:\Program Files\" is refused but "C:\Program
  // Files\App\" is not.
  for (const std::string& System : Folders)
    if (StartsWithText(System, Folder)) return true;  // the folder itself, or one above it
  // These are not in the table and are asked for on each call; one the system cannot name is
  // skipped.
  for (const int Csidl :
       {CSIDL_PROFILE, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86}) {
    std::string Path;
    if (os::GetSpecialFolderPath(0, Csidl, Path) && StartsWithText(AddLastDelimiter(Path), Folder)) return true;
  }
  return false;
}
