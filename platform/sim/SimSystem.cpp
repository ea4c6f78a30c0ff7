// Sim backend: an in-memory registry, resources, version, libraries and
// shell folders, all set by the test.

#include "sim/SimSystem.h"

#include <list>
#include <map>
#include <set>

#include "os/Registry.h"
#include "os/Resources.h"
#include "os/Shell.h"

namespace {

// Windows compares key and value names without regard to case.
std::string Folded(const std::string& Name) {
  std::string Result = Name;
  for (char& C : Result)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return Result;
}

// IsString decides which of the two other fields counts. The readers check it, so asking for an
// integer as a string fails instead of converting.
struct TSimValue {
  bool IsString = false;
  std::string Text;
  int32_t Integer = 0;
};

using TSimKey = std::map<std::string, TSimValue>;  // by folded value name

// One exported function, or with an empty Name the mark that the library exists. LibraryFunction
// hands out the address of such an entry in place of a code address, so it can be passed to
// CallFolderPath but never called.
struct TSimFunction {
  std::string Library;
  std::string Name;
};

// The whole simulated system, replaced as one by ResetSystem. Registry keys are kept flat, each
// under its full identifier, and the tree is found again from the backslashes in them.
struct TSimSystem {
  std::map<std::string, TSimKey> Keys;  // by root number, "\" and folded path
  std::set<os::TRegistryRoot> ReadOnlyRoots;
  // A handle maps to the key's identifier, not to the key itself, so deleting a key leaves no
  // dangling pointer behind: the handle just finds nothing.
  std::map<os::TRegistryKey, std::string> OpenKeys;
  // Starts at 1 because RegistryOpenKey returns 0 for failure; NextLibrary does the same for
  // LibraryLoad.
  os::TRegistryKey NextKey = 1;

  std::map<std::string, std::vector<uint8_t>> Resources;

  os::TOsVersion Version{os::opNt, 10, 0};
  std::list<TSimFunction> Functions;  // a list keeps each entry's address
  std::map<os::TLibraryHandle, std::string> LoadedLibraries;
  os::TLibraryHandle NextLibrary = 1;
  std::map<std::pair<std::string, int>, std::string> FolderPaths;  // by folded library, CSIDL
  std::map<int, std::string> SpecialFolders;
  std::string WindowsFolder;
  std::string TempFolder;
};

TSimSystem System;

// The identifier under which a key is stored. Root 2 with "\Software\\Vendor\" gives
// "2\SOFTWARE\VENDOR", and an empty path gives "2". An identifier without a backslash is thus a
// root, which is what the other functions test for.
std::string KeyId(os::TRegistryRoot Root, const std::string& Path) {
  std::string Id = std::to_string(int(Root));
  size_t Start = 0;
  while (Start < Path.size()) {
    size_t End = Path.find('\\', Start);
    if (End == std::string::npos) End = Path.size();
    // Empty parts, from leading, doubled or trailing backslashes, are dropped, so all spellings of
    // a path reach the same key.
    if (End > Start) Id += "\\" + Folded(Path.substr(Start, End - Start));
    Start = End + 1;
  }
  return Id;
}

// Creates the key and every key above it.
TSimKey& CreateKey(const std::string& Id) {
  // For "2\A\B" the loop makes "2" and "2\A", and the return makes "2\A\B". The bare index
  // expression does the work: it inserts an empty key if there is none and leaves an existing one
  // alone.
  for (size_t At = Id.find('\\'); At != std::string::npos; At = Id.find('\\', At + 1)) System.Keys[Id.substr(0, At)];
  return System.Keys[Id];
}

// The pointer goes straight into the map, so it holds only until the value or its key is deleted
// or the system is reset.
const TSimValue* FindValue(os::TRegistryRoot Root, const std::string& Key, const std::string& Name) {
  auto K = System.Keys.find(KeyId(Root, Key));
  if (K == System.Keys.end()) return nullptr;
  auto V = K->second.find(Folded(Name));
  return V == K->second.end() ? nullptr : &V->second;
}

// Keys directly below the key Id.
size_t SubKeyCount(const std::string& Id) {
  // The closing backslash keeps neighbours out: below "2\A" it admits "2\A\B" but not "2\AB".
  const std::string Prefix = Id + "\\";
  size_t Count = 0;
  // The map is sorted, so the keys with this prefix stand together and the walk can stop at the
  // first one without it. Deeper keys such as "2\A\B\C" are passed over, since they have another
  // backslash after the prefix.
  for (auto K = System.Keys.lower_bound(Prefix);
       K != System.Keys.end() && K->first.compare(0, Prefix.size(), Prefix) == 0; ++K)
    if (K->first.find('\\', Prefix.size()) == std::string::npos) ++Count;
  return Count;
}

// Goes from handle to identifier to key. The result is null when the handle is unknown or closed,
// and also when its key has been deleted meanwhile, so callers must test it.
TSimKey* OpenedKey(os::TRegistryKey Key) {
  auto Open = System.OpenKeys.find(Key);
  if (Open == System.OpenKeys.end()) return nullptr;
  auto K = System.Keys.find(Open->second);
  return K == System.Keys.end() ? nullptr : &K->second;
}

}  // namespace

namespace sim {

// Open handles become unknown and numbering starts again at 1, so a handle kept from before could
// match a new one. Pointers from FindDataResource and LibraryFunction are invalid afterwards.
void ResetSystem() { System = TSimSystem{}; }

void SetRegistryString(os::TRegistryRoot Root, const std::string& Key, const std::string& Name,
                       const std::string& Value) {
  // Goes past the handles and the read-only roots, so a test can fill a root that the program may
  // not open.
  TSimValue& V = CreateKey(KeyId(Root, Key))[Folded(Name)];
  V = TSimValue{true, Value, 0};
}

void SetRegistryInteger(os::TRegistryRoot Root, const std::string& Key, const std::string& Name, int32_t Value) {
  CreateKey(KeyId(Root, Key))[Folded(Name)] = TSimValue{false, "", Value};
}

std::optional<std::string> RegistryString(os::TRegistryRoot Root, const std::string& Key, const std::string& Name) {
  const TSimValue* V = FindValue(Root, Key, Name);
  if (V == nullptr || !V->IsString) return std::nullopt;
  return V->Text;
}

std::optional<int32_t> RegistryInteger(os::TRegistryRoot Root, const std::string& Key, const std::string& Name) {
  const TSimValue* V = FindValue(Root, Key, Name);
  if (V == nullptr || V->IsString) return std::nullopt;
  return V->Integer;
}

std::vector<std::string> RegistryListing() {
  std::vector<std::string> Lines;
  for (const auto& [Id, Values] : System.Keys) {
    // Roots come into the map as a side effect of opening or creating keys. Leaving them out keeps
    // a listing from changing just because a root was touched.
    if (Id.find('\\') == std::string::npos) continue;  // the roots
    Lines.push_back(Id);
    for (const auto& [Name, Value] : Values)
      Lines.push_back(Id + " [" + Name +
                      "] = " + (Value.IsString ? "\"" + Value.Text + "\"" : std::to_string(Value.Integer)));
  }
  return Lines;
}

void SetRegistryWritable(os::TRegistryRoot Root, bool Writable) {
  if (Writable) {
    System.ReadOnlyRoots.erase(Root);
  } else {
    System.ReadOnlyRoots.insert(Root);
  }
}

int OpenRegistryKeys() { return int(System.OpenKeys.size()); }

void SetDataResource(const std::string& Name, std::vector<uint8_t> Data) {
  // Replacing a resource invalidates the data pointer FindDataResource gave out for it earlier.
  System.Resources[Folded(Name)] = std::move(Data);
}

void SetOsVersion(const os::TOsVersion& Version) { System.Version = Version; }

void AddLibrary(const std::string& Name, const std::vector<std::string>& Functions) {
  // A library without exports still loads: remember it by an entry with no name.
  System.Functions.push_back({Folded(Name), ""});
  // Entries are added, not replaced, so a second call for the same library extends its functions.
  for (const std::string& Function : Functions) System.Functions.push_back({Folded(Name), Function});
}

int LoadedLibraries() { return int(System.LoadedLibraries.size()); }

void SetFolderPath(const std::string& Library, int Csidl, const std::string& Path) {
  System.FolderPaths[{Folded(Library), Csidl}] = Path;
}

void SetSpecialFolder(int Csidl, const std::string& Path) { System.SpecialFolders[Csidl] = Path; }

void SetWindowsFolder(const std::string& Path) { System.WindowsFolder = Path; }

void SetTempFolder(const std::string& Path) { System.TempFolder = Path; }

}  // namespace sim

namespace os {

TRegistryKey RegistryOpenKey(TRegistryRoot Root, const std::string& Path, bool Create) {
  // A read-only root refuses every open, even one without Create, because the call does not tell
  // reading from writing.
  if (System.ReadOnlyRoots.count(Root)) return 0;
  const std::string Id = KeyId(Root, Path);
  if (Create) {
    CreateKey(Id);
  } else if (!System.Keys.count(Id) && Id.find('\\') != std::string::npos) {
    // A missing key is a failure only below a root; a root passes on to the line that makes sure
    // it exists.
    return 0;
  }
  System.Keys[Id];  // a root always exists
  // Each open gets its own number, even for a key already open, so each has to be closed for
  // OpenRegistryKeys to return to 0.
  TRegistryKey Key = System.NextKey++;
  System.OpenKeys[Key] = Id;
  return Key;
}

void RegistryCloseKey(TRegistryKey Key) { System.OpenKeys.erase(Key); }

// Does not look at ReadOnlyRoots, so a key can exist here and still fail to open.
bool RegistryKeyExists(TRegistryRoot Root, const std::string& Path) {
  const std::string Id = KeyId(Root, Path);
  return Id.find('\\') == std::string::npos || System.Keys.count(Id) > 0;
}

bool RegistryReadString(TRegistryKey Key, const std::string& Name, std::string& Value) {
  TSimKey* K = OpenedKey(Key);
  if (K == nullptr) return false;
  auto V = K->find(Folded(Name));
  // A value of the other kind is treated like a missing one, and Value keeps what it held.
  if (V == K->end() || !V->second.IsString) return false;
  Value = V->second.Text;
  return true;
}

// Replaces the whole entry, so writing a string over an integer also changes its kind. It fails if
// the handle is closed or its key was deleted; it does not create the key again.
bool RegistryWriteString(TRegistryKey Key, const std::string& Name, const std::string& Value) {
  TSimKey* K = OpenedKey(Key);
  if (K == nullptr) return false;
  (*K)[Folded(Name)] = TSimValue{true, Value, 0};
  return true;
}

bool RegistryWriteInteger(TRegistryKey Key, const std::string& Name, int32_t Value) {
  TSimKey* K = OpenedKey(Key);
  if (K == nullptr) return false;
  (*K)[Folded(Name)] = TSimValue{false, "", Value};
  return true;
}

bool RegistryReadInteger(TRegistryKey Key, const std::string& Name, int32_t& Value) {
  TSimKey* K = OpenedKey(Key);
  if (K == nullptr) return false;
  auto V = K->find(Folded(Name));
  if (V == K->end() || V->second.IsString) return false;
  Value = V->second.Integer;
  return true;
}

bool RegistryValueExists(TRegistryKey Key, const std::string& Name) {
  TSimKey* K = OpenedKey(Key);
  return K != nullptr && K->count(Folded(Name)) > 0;
}

bool RegistryDeleteValue(TRegistryKey Key, const std::string& Name) {
  TSimKey* K = OpenedKey(Key);
  return K != nullptr && K->erase(Folded(Name)) > 0;
}

// Takes the identifier instead of calling OpenedKey because the subkeys are counted by it. The key
// is checked first, since the index expression below would otherwise create a deleted key anew.
bool RegistryGetKeyInfo(TRegistryKey Key, uint32_t& SubKeys, uint32_t& Values) {
  auto Open = System.OpenKeys.find(Key);
  if (Open == System.OpenKeys.end() || !System.Keys.count(Open->second)) return false;
  SubKeys = uint32_t(SubKeyCount(Open->second));
  Values = uint32_t(System.Keys[Open->second].size());
  return true;
}

// Refuses a key that still has keys below it, so a tree has to be deleted from its deepest keys
// upwards. Values do not stand in the way and go with their key.
bool RegistryDeleteKey(TRegistryRoot Root, const std::string& Path) {
  if (System.ReadOnlyRoots.count(Root)) return false;
  const std::string Id = KeyId(Root, Path);
  // A root is no key to delete.
  if (Id.find('\\') == std::string::npos || !System.Keys.count(Id) || SubKeyCount(Id) > 0) return false;
  System.Keys.erase(Id);  // handles still open on it find nothing from now on
  return true;
}

std::vector<std::string> RegistryKeyNames(TRegistryKey Key) {
  std::vector<std::string> Names;
  auto Open = System.OpenKeys.find(Key);
  if (Open == System.OpenKeys.end()) return Names;
  // Keys are stored by their folded paths, so the names come back folded.
  const std::string Prefix = Open->second + "\\";
  for (auto K = System.Keys.lower_bound(Prefix); K != System.Keys.end() && K->first.rfind(Prefix, 0) == 0; ++K) {
    // For "2\A" the entry "2\A\B" leaves "B", which is listed, while "2\A\B\C" leaves "B\C", which
    // is skipped as belonging to a deeper level.
    const std::string Rest = K->first.substr(Prefix.size());
    if (Rest.find('\\') == std::string::npos) Names.push_back(Rest);
  }
  return Names;
}

bool FindDataResource(const std::string& Name, const uint8_t*& Data, int64_t& Size) {
  auto R = System.Resources.find(Folded(Name));
  if (R == System.Resources.end()) return false;
  // Points into the stored vector without copying, so the caller must not free it and may use it
  // until the resource is replaced or the system reset.
  Data = R->second.data();
  Size = int64_t(R->second.size());
  return true;
}

TOsVersion GetOsVersion() { return System.Version; }

// The first entry of the library is enough, which is why AddLibrary's nameless one makes it
// loadable. Each load gets its own handle and needs its own LibraryFree.
TLibraryHandle LibraryLoad(const std::string& Name) {
  const std::string Library = Folded(Name);
  for (const TSimFunction& F : System.Functions) {
    if (F.Library != Library) continue;
    TLibraryHandle Handle = System.NextLibrary++;
    System.LoadedLibraries[Handle] = Library;
    return Handle;
  }
  return 0;
}

void LibraryFree(TLibraryHandle Library) { System.LoadedLibraries.erase(Library); }

void* LibraryFunction(TLibraryHandle Library, const char* Name) {
  auto Loaded = System.LoadedLibraries.find(Library);
  // An empty name is turned away because it would match the nameless entry that only marks the
  // library.
  if (Loaded == System.LoadedLibraries.end() || *Name == '\0') return nullptr;
  for (TSimFunction& F : System.Functions)
    if (F.Library == Loaded->second && F.Name == Name) return &F;
  return nullptr;
}

// Function must be a pointer from LibraryFunction and is not checked for null. Only its library
// takes part in the lookup, so any function of that library gives the same answer; without one,
// Path is left as it was.
bool CallFolderPath(void* Function, TWindowHandle, int Csidl, std::string& Path) {
  const auto* F = static_cast<const TSimFunction*>(Function);
  auto Answer = System.FolderPaths.find({F->Library, Csidl});
  if (Answer == System.FolderPaths.end()) return false;
  Path = Answer->second;
  return true;
}

bool GetSpecialFolderPath(TWindowHandle, int Csidl, std::string& Path) {
  auto Answer = System.SpecialFolders.find(Csidl);
  if (Answer == System.SpecialFolders.end()) return false;
  Path = Answer->second;
  return true;
}

std::string WindowsFolder() { return System.WindowsFolder; }

std::string TempFolder() { return System.TempFolder; }

}  // namespace os
