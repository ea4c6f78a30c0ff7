/*
 * Builds the bytes of the install script from a project and its payload files. A first pass over
 * the files gathers destinations, names and total size, because the header states the size and
 * checks shortcut and run targets before the file records are written. Paths are taken apart as
 * UTF-8 and converted on writing, while entry names are chosen in Shift-JIS, since the pack's
 * limits count bytes. Lines go to one buffer in call order, so that order is the file format.
 */
#include "Script.h"

#include <set>

#include "Files.h"
#include "OxFormat.h"
#include "ShiftJis.h"

namespace {

bool IsLeadByte(unsigned char Byte) { return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC); }

// The first bytes of Text, at most Max, cut at a character boundary.
std::string CutBytes(const std::string& Text, size_t Max) {
  size_t End = 0;
  while (End < Text.size()) {
    // A pair that would straddle Max is left out whole: two letters and a double-byte character
    // cut at 3 give 2 bytes.
    const size_t Next = End + (IsLeadByte(static_cast<unsigned char>(Text[End])) ? 2 : 1);
    if (Next > Max) break;
    End = Next;
  }
  return Text.substr(0, End);
}

// A key for comparing only; the name itself keeps its case. Trail bytes must be skipped because
// they can equal a letter: 0x83 0x61 and 0x83 0x41 are different characters.
std::string NameKey(const std::string& Name) {
  std::string Key = Name;
  for (size_t I = 0; I < Key.size(); ++I) {
    const unsigned char Byte = static_cast<unsigned char>(Key[I]);
    if (IsLeadByte(Byte)) {
      ++I;  // a double-byte character keeps its trail byte as it is
    } else if (Byte >= 'a' && Byte <= 'z') {
      Key[I] = char(Byte - 'a' + 'A');
    }
  }
  return Key;
}

// Splits a name at its last dot, as the pack's table does.
void SplitName(const std::string& Name, std::string& Base, std::string& Ext) {
  // Searching bytes is enough here: a trail byte is 0x40 or more, and the dot is 0x2E. A name such
  // as ".profile" stays whole, without an extension.
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos || Dot == 0) {
    Base = Name, Ext.clear();
  } else {
    Base = Name.substr(0, Dot), Ext = Name.substr(Dot + 1);
  }
}

// The last part of a destination: after its last "\\", or after its macro.
std::string FileNameOf(const std::string& Destination) {
  // Needs UTF-8: in Shift-JIS a trail byte can equal the backslash. With neither a backslash nor
  // ">", npos + 1 wraps to 0 and the whole text is the name.
  const size_t Slash = Destination.rfind('\\');
  return Destination.substr(Slash != std::string::npos ? Slash + 1 : Destination.find('>') + 1);
}

std::string Joined(const std::string& Base, const std::string& Ext) { return Ext.empty() ? Base : Base + "." + Ext; }

// Serves one Write: FText and FFolders only grow. The project and the files are held by reference
// and must outlive it.
class TScriptWriter {
 public:
  TScriptWriter(const TProject& Project, const std::vector<TPayloadFile>& Files) : FProject(Project), FFiles(Files) {}

  TScript Write() {
    TScript Script;
    std::set<std::string> Installed;
    std::vector<std::string> FileNames;
    for (const TPayloadFile& File : FFiles) {
      Installed.insert(PathKey(File.Destination));
      FileNames.push_back(Sjis(FileNameOf(File.Destination), File));
      Script.TotalSize += File.Size;
    }
    Script.EntryNames = ChooseEntryNames(FileNames);
    Header(Script.TotalSize, Installed);
    Records(Script.EntryNames);
    Script.Bytes = FText;
    return Script;
  }

 private:
  void Line(const std::string& ShiftJis) { FText += ShiftJis + "\r\n"; }
  // Line(0) lands here, since an integer conversion ranks above building a string from a null
  // pointer.
  void Line(int64_t Number) { Line(std::to_string(Number)); }
  void Text(const std::string& Utf8, const std::string& Key) { Line(ShiftJisLine(Utf8, FProject.Where(Key))); }

  std::string Sjis(const std::string& Utf8, const TPayloadFile& File) {
    // One [[files]] table can bring in many files, so the message adds the source to the key.
    return ShiftJisLine(Utf8, FProject.Where(File.Key + ".source") + ": " + File.Source);
  }

  // A path of the header in the script's form, required to name an
  // installed file when Installed is given.
  void Path(const std::string& Given, const std::string& Key, const std::set<std::string>* Installed) {
    // Converted first, so that the lookup compares the same form of path as the payload's
    // destinations.
    const std::string Path = ScriptPath(Given, FProject.Where(Key));
    if (Installed && Installed->count(PathKey(Path)) == 0)
      throw EQvError(FProject.Where(Key) + ": " + Path + " is not a file the installer installs");
    Text(Path, Key);
  }

  // The position of a line is its meaning, so unused slots are still written: 9 lines up to the
  // install folder, 8 x 2 for shortcuts, 2 for the registry key, 4 x 3 for values and 3 for the
  // program make 42.
  void Header(int64_t TotalSize, const std::set<std::string>& Installed) {
    const TProject& P = FProject;
    Text(P.Id, "product.id");
    Line(TotalSize);
    Line(P.Layout == lySelfExtract ? 1 : 0);
    Text(P.Name, "product.name");
    Text(P.RegistryKey, "product.registry_key");
    Text(P.Publisher, "product.publisher");
    Line(P.MajorVersion);
    Line(P.MinorVersion);
    // A relative default folder goes below Program Files: at that point the
    // install folder is not known yet.
    const bool Rooted = !P.DefaultDir.empty() && (P.DefaultDir[0] == '<' || P.DefaultDir.find(':') == 1);
    // "Acme\Tool" becomes "<PROGRAMFILES>Acme\Tool"; "D:\Tool" stays as it is.
    Path(Rooted ? P.DefaultDir : "<PROGRAMFILES>" + P.DefaultDir, "install.folder", nullptr);
    for (size_t K = 0; K < MaxShortcuts; ++K) {
      if (K < P.Shortcuts.size()) {
        Path(P.Shortcuts[K].Link, P.Shortcuts[K].Key + ".link", nullptr);
        Path(P.Shortcuts[K].Target, P.Shortcuts[K].Key + ".target", &Installed);
      } else {
        Line(""), Line("");
      }
    }
    Line(int64_t(P.RegRoot));
    Text(P.RegSubKey, "registry.key");
    for (size_t K = 0; K < MaxRegValues; ++K) {
      if (K < P.RegValues.size()) {
        const TRegValue& V = P.RegValues[K];
        Text(V.Name, V.Key + ".name");
        Line(V.Expand ? 1 : 0);
        // Called just for its error on an unknown macro; the result is dropped and the data is
        // written as given.
        if (V.Expand && !V.Data.empty() && V.Data[0] == '<') ScriptPath(V.Data, P.Where(V.Key + ".data"));
        Text(V.Data, V.Key + ".data");
      } else {
        Line(""), Line(""), Line("");
      }
    }
    if (P.RunPath.empty()) {
      Line(""), Line(0), Line("");
    } else {
      Path(P.RunPath, "run.program", &Installed);
      Line(P.RunConfirm ? 1 : 0);
      Text(P.RunCaption, "run.caption");
    }
  }

  // Each folder and its parents, parents first, before the first file in it.
  void Folder(const std::string& Path, const std::string& Where) {
    // The part a folder record never names: a macro, a drive root or a share.
    size_t Start = 0;
    if (Path[0] == '<') {
      Start = Path.find('>') + 1;
    } else if (Path.find(':') == 1) {
      Start = 3;
    } else if (Path.rfind("\\\\", 0) == 0) {
      // Skips server and share: for "\\srv\data\app\x.txt" Start is 11, the "a" of "app".
      Start = Path.find('\\', Path.find('\\', 2) + 1) + 1;
    }
    // Each backslash ends one folder: "<INSTALLDIR>doc\en\a.txt" gives "doc\" and then "doc\en\",
    // both behind the macro. What follows the last backslash is not recorded.
    for (size_t Slash = Path.find('\\', Start); Slash != std::string::npos; Slash = Path.find('\\', Slash + 1)) {
      const std::string Folder = Path.substr(0, Slash + 1);
      if (FFolders.insert(PathKey(Folder)).second) Line("D:" + ShiftJisLine(Folder, Where));
    }
  }

  void Records(const std::vector<std::string>& EntryNames) {
    FFolders.insert(PathKey("<INSTALLDIR>"));
    // Written directly, because Folder starts after the macro and would not name it alone.
    Line("D:<INSTALLDIR>");
    for (size_t I = 0; I < FFiles.size(); ++I) {
      const TPayloadFile& File = FFiles[I];
      const std::string Where = FProject.Where(File.Key + ".destination");
      Folder(File.Destination, Where);
      char Size[24];
      // Two digits at least: the installer skips a record whose size has one.
      std::snprintf(Size, sizeof Size, "%02lld", static_cast<long long>(File.Size));
      // A 7-byte file gives "F:app.exe=<INSTALLDIR>app.exe:07".
      Line("F:" + EntryNames[I] + "=" + Sjis(File.Destination, File) + ":" + Size);
    }
    for (const std::string& Given : FProject.Folders) {
      const std::string Where = FProject.Where("install.folders");
      const std::string Path = ScriptPath(Given, Where);
      // Without the added backslash, Folder would take the last part for a file name and leave it
      // out.
      Folder(Path.back() == '\\' || Path.back() == '>' ? Path : Path + "\\", Where);
    }
  }

  const TProject& FProject;
  const std::vector<TPayloadFile>& FFiles;
  std::set<std::string> FFolders;
  std::string FText;
};

}  // namespace

std::vector<std::string> ChooseEntryNames(const std::vector<std::string>& FileNames) {
  std::vector<std::string> Names;
  std::set<std::string> Taken;
  for (const std::string& FileName : FileNames) {
    std::string Clean = FileName;
    // Replacing single bytes cannot split a character, as "=" (0x3D) is below the trail bytes.
    for (char& C : Clean)
      if (C == '=') C = '_';
    // Windows drops trailing dots; the table would too, splitting elsewhere.
    while (!Clean.empty() && Clean.back() == '.') Clean.pop_back();
    if (Clean.empty()) Clean = "_";
    std::string Base, Ext;
    SplitName(Clean, Base, Ext);
    Ext = CutBytes(Ext, sizeof(TOxFileTable3::Ext));
    std::string Name = Joined(CutBytes(Base, sizeof(TOxFileTable3::Name)), Ext);
    // The suffix takes its room from the base, so the limit holds: "~1" leaves 19 of the 21 bytes,
    // "~10" leaves 18. After "readme.htm", the name "README.html" is cut to "README.htm", collides
    // and becomes "README~1.htm".
    for (int N = 1; Taken.count(NameKey(Name)) != 0; ++N) {
      const std::string Suffix = "~" + std::to_string(N);
      Name = Joined(CutBytes(Base, sizeof(TOxFileTable3::Name) - Suffix.size()) + Suffix, Ext);
    }
    Taken.insert(NameKey(Name));
    Names.push_back(Name);
  }
  return Names;
}

TScript WriteScript(const TProject& Project, const std::vector<TPayloadFile>& Files) {
  return TScriptWriter(Project, Files).Write();
}
