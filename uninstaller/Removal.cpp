/*
 * Turns the scripts' records into one ordered list of items, then removes them one at a time and
 * records what stayed. The constructor does all the planning through the Add methods; Remove picks
 * the handler by the item's kind. A file, value or key that can't be removed sets FProductStayed,
 * and from then on registration items are skipped, so the files have to come before the
 * registration in the list. Finish examines what is left in the install folder, and only after it
 * do ExitCode and FoldersToFinish give the final answer.
 */
#include "Removal.h"

#include <algorithm>

#include "Filerecord.h"
#include "Oxwen.h"
#include "Registry.h"
#include "StringList.h"
#include "SysUtils.h"
#include "UninstExit.h"
#include "os/Files.h"
#include "os/Install.h"

namespace {

const char* const InUseReason = "使用中のため削除できませんでした。";
const char* const ReadOnlyReason = "読み取り専用のため削除しませんでした。";
const char* const DeniedReason = "削除する権限がありません。";
const char* const FailedReason = "削除できませんでした。";
// Also serves as a marker: RemoveFolder and Finish compare FolderReason's result with this text to
// set FUserFilesStay.
const char* const UserFilesReason = "インストール後に作成されたファイルがあるため残しました。";
const char* const LeftFilesReason = "削除できなかったファイルがあるため残しました。";

// The values the installer writes into the uninstall entry.
const char* const EntryValues[] = {"DisplayName", "UninstallString", "DisplayIcon",   "InstallLocation",
                                   "Publisher",   "VersionMajor",    "VersionMinor",  "DisplayVersion",
                                   "NoModify",    "NoRepair",        "EstimatedSize", "InstallDate"};

std::string RootName(os::TRegistryRoot Root) {
  switch (Root) {
    case os::rrClassesRoot:
      return "HKCR";
    case os::rrCurrentUser:
      return "HKCU";
    case os::rrLocalMachine:
      break;
  }
  return "HKLM";
}

// Counts backslashes, for folders and registry keys alike: "C:\A\B" gives 2, "SOFTWARE" gives 0. A
// trailing backslash would add one, so paths are cut before they are compared.
int Depth(const std::string& Path) { return int(std::count(Path.begin(), Path.end(), '\\')); }

bool StartsWithText(const std::string& A, const std::string& B) {
  return A.size() >= B.size() && SameText(A.substr(0, B.size()), B);
}

template <class TList>
bool ContainsText(const TList& List, const std::string& Text) {
  return std::any_of(List.begin(), List.end(), [&](const std::string& Item) { return SameText(Item, Text); });
}

}  // namespace

std::vector<std::string> FoldersBelowMacro(const TFolderTable& Folders, const std::string& Path) {
  std::vector<std::string> Result;
  const std::string Text = CutLastDelimiter(CutMacroDelimiter(Path));
  const size_t Close = Text.find('>');
  // Close < 2 turns away "<>", which names no macro.
  if (Text.empty() || Text[0] != '<' || Close == std::string::npos || Close < 2) return Result;
  const std::string* Base = Folders.Find(UpperCase(Text.substr(1, Close - 1)));
  if (Base == nullptr || Base->empty()) return Result;
  // Below loses its last part on each pass: "Vendor\App", then "Vendor", then empty, which ends
  // the loop. Base is joined without a separator, so it has to bring its own backslash.
  for (std::string Below = Text.substr(Close + 1); !Below.empty();) {
    Result.push_back(*Base + Below);
    const size_t Slash = Below.rfind('\\');
    Below = Slash == std::string::npos ? "" : Below.substr(0, Slash);
  }
  return Result;
}

// Only plans; nothing is removed here. Data and Log are kept as references and have to outlive
// this object. The order of the blocks below is the order of removal.
TRemoval::TRemoval(const TUninstData& Data, TInstallLog& Log) : FData(Data), FLog(Log) {
  const TFolderTable& Folders = Data.Folders;
  std::vector<std::string> FolderPlan;
  for (const auto& Script : Data.Scripts) {
    const TStringList& Records = *Script->Records;
    for (int I = 0; I < Records.Count(); ++I) {
      const std::string& Line = Records[I];
      std::string Name, Dest;
      uint32_t Size = 0;
      // The run takes every line that is no folder record for a file record.
      if (!Line.empty() && Line[0] != 'D' && ParseFileRecord(Line, Name, Size, Dest))
        AddFile(Folders.ExpandMacro(Dest), false);
      // Folders are gathered first and queued later, because the shortcuts below add folders of
      // their own and all of them are sorted together.
      if (Line.size() > 2 && Line[0] == 'D')
        FolderPlan.push_back(CutLastDelimiter(Folders.ExpandMacro(FolderRecordPath(Line))));
    }
  }
  for (const auto& Script : Data.Scripts) {
    for (const TShortcut& Shortcut : Script->Shortcuts) {
      if (Shortcut.LinkPath.empty()) continue;
      AddFile(ShortcutFile(Folders.ExpandMacro(Shortcut.LinkPath)), false);
      for (const std::string& Folder : FoldersBelowMacro(Folders, ExtractFileDir(CutMacroDelimiter(Shortcut.LinkPath))))
        FolderPlan.push_back(Folder);
    }
  }
  // The deepest first; the script's order among folders of one depth.
  std::stable_sort(FolderPlan.begin(), FolderPlan.end(),
                   [](const std::string& A, const std::string& B) { return Depth(A) > Depth(B); });
  // A folder can be empty only after its subfolders are gone: "C:\P\App\Data" (3 backslashes) is
  // queued before "C:\P\App" (2).
  for (const std::string& Folder : FolderPlan) AddFolder(Folder);

  for (const auto& Script : Data.Scripts) {
    os::TRegistryRoot Root = os::rrLocalMachine;
    const std::string Key = Script->CustomValuesKey(Root);
    if (Key.empty()) continue;
    for (const TRegValue& Value : Script->RegValues)
      if (!Value.Name.empty() && (Value.Mode == 0 || Value.Mode == 1)) AddValue(Root, Key, Value.Name, false);
    // Queued after the values, since RemoveKeys deletes a key only when it is empty. These items
    // are no registration, so they are removed even when a file stayed.
    AddKeys(Root, Key, true, false);
  }
  for (const auto& Script : Data.Scripts) {
    if (Script->RegistryKey.empty()) continue;
    AddValue(os::rrLocalMachine, "SOFTWARE\\" + Script->RegistryKey, "InstallDir", true);
    AddKeys(os::rrLocalMachine, "SOFTWARE\\" + Script->RegistryKey, true, true);
  }
  const std::string Entry = UninstallKey(Data.Script().ProductId);
  for (const char* Name : EntryValues) AddValue(os::rrLocalMachine, Entry, Name, true);
  // Climb is false here: the entry's own key is tried, but not the keys above it.
  AddKeys(os::rrLocalMachine, Entry, false, true);
  // Marked as registration, so the kept scripts stay on disk when an earlier item has set
  // FProductStayed.
  for (const std::string& Kept : Data.KeptScripts) AddFile(Kept, true);

  // The install folder goes after this process, with the folders above it
  // that the default folder adds when the product went there.
  const TInstData& Script = Data.Script();
  const std::string InstallDir = Folders.InstallDir;
  if (SameText(AddLastDelimiter(Folders.ExpandMacro(Script.DefaultDir)), InstallDir))
    FFinishFolders = FoldersBelowMacro(Folders, Script.DefaultDir);
  // The folders above the install folder are taken only when the product sits in its default
  // folder. Installed to "D:\Tools\App\" instead, the list is just "D:\Tools\App"; the same holds
  // when the default folder has no known macro.
  if (FFinishFolders.empty() || !SameText(AddLastDelimiter(FFinishFolders.front()), InstallDir))
    FFinishFolders = {CutLastDelimiter(InstallDir)};
  std::erase_if(FFinishFolders, [&](const std::string& Folder) { return IsSystemFolder(Folder, Folders.System); });
}

// The key is the kind followed by the upper-cased text, so a file and a folder of one name remain
// two items, while paths differing only in case become one. The first one added wins, with its
// Registration flag.
void TRemoval::Add(const TItem& Item) {
  // Scripts of several versions name many things twice: each is removed once.
  if (FPlanned.insert(std::to_string(Item.Kind) + UpperCase(Item.Shown)).second) FItems.push_back(Item);
}

void TRemoval::AddFile(const std::string& Path, bool Registration) {
  Add({ikFile, Path, "", os::rrLocalMachine, false, Registration, Path});
}

void TRemoval::AddFolder(const std::string& Path) {
  // The install folder holds the uninstaller until the end; folders the
  // system names stay even when empty.
  if (SameText(AddLastDelimiter(Path), FData.Folders.InstallDir) || IsSystemFolder(Path, FData.Folders.System)) return;
  Add({ikFolder, Path, "", os::rrLocalMachine, false, false, Path});
}

void TRemoval::AddValue(os::TRegistryRoot Root, const std::string& Key, const std::string& Name, bool Registration) {
  Add({ikValue, Key, Name, Root, false, Registration, RootName(Root) + "\\" + Key + ": " + Name});
}

void TRemoval::AddKeys(os::TRegistryRoot Root, const std::string& Key, bool Climb, bool Registration) {
  Add({ikKeys, Key, "", Root, Climb, Registration, RootName(Root) + "\\" + Key});
}

void TRemoval::Remove(int Index) {
  const TItem& Item = FItems[size_t(Index)];
  // While a file of the product stays, so does what lets it be uninstalled again.
  if (Item.Registration && FProductStayed) return;
  switch (Item.Kind) {
    case ikFile:
      RemoveFile(Item);
      break;
    case ikFolder:
      RemoveFolder(Item);
      break;
    case ikValue:
      RemoveValue(Item);
      break;
    case ikKeys:
      RemoveKeys(Item);
      break;
  }
}

void TRemoval::RemoveFile(const TItem& Item) {
  // Needed only for drDenied, to tell a read-only file from a missing right.
  const bool ReadOnly = (os::GetPathAttributes(Item.Path) & os::faReadOnly) != 0;
  switch (os::FileDeleteChecked(Item.Path)) {
    case os::drDeleted:
      return Removed(Item.Shown);
    case os::drNotFound:
      return Missing(Item.Shown);
    case os::drInUse:
      Stay(Item.Shown, InUseReason);
      break;
    case os::drDenied:
      Stay(Item.Shown, ReadOnly ? ReadOnlyReason : DeniedReason);
      break;
    case os::drFailed:
      Stay(Item.Shown, FailedReason);
      break;
  }
  // Reached only when the file stayed, as the deleted and not found cases have returned.
  // FolderReason uses this list to explain the folders that can't be removed later.
  FStayedFiles.push_back(Item.Path);
  FProductStayed = true;
}

void TRemoval::RemoveFolder(const TItem& Item) {
  if (!FolderIsExist(Item.Path)) return Missing(Item.Shown);
  // Relies on the call failing for a folder that still holds something. A folder that stays does
  // not set FProductStayed; only files, values and keys do.
  if (os::RemoveFolder(Item.Path)) return Removed(Item.Shown);
  const std::string Reason = FolderReason(Item.Path);
  if (Reason == UserFilesReason) FUserFilesStay = true;
  Stay(Item.Shown, Reason);
}

void TRemoval::RemoveValue(const TItem& Item) {
  TRegistry Registry;
  Registry.SetRootKey(Item.Root);
  // The false keeps OpenKey from creating a key that is not there; a missing key and a missing
  // value are logged alike.
  if (!Registry.OpenKey(Item.Path, false) || !Registry.ValueExists(Item.Name)) return Missing(Item.Shown);
  if (Registry.DeleteValue(Item.Name)) return Removed(Item.Shown);
  Stay(Item.Shown, DeniedReason);
  FProductStayed = true;
}

// With Climb, "SOFTWARE\Vendor\App" is tried first, then "SOFTWARE\Vendor"; "SOFTWARE" has depth 0
// and ends the loop.
void TRemoval::RemoveKeys(const TItem& Item) {
  TRegistry Registry;
  Registry.SetRootKey(Item.Root);
  // Keys right below a root ("SOFTWARE") are the system's.
  for (std::string Key = Item.Path; Depth(Key) >= 1; Key = Key.substr(0, Key.rfind('\\'))) {
    const std::string Shown = RootName(Item.Root) + "\\" + Key;
    TRegKeyInfo Info;
    if (!Registry.OpenKey(Key, false)) {
      // Only the item's own key is reported as missing. The climb goes on, as a key above it may
      // still exist and be empty.
      if (Key == Item.Path) Missing(Shown);
    } else if (!Registry.GetKeyInfo(Info) || Info.NumSubKeys != 0 || Info.NumValues != 0) {
      return;  // holds what others put there
    } else if (Registry.DeleteKey(Key)) {
      Removed(Shown);
    } else {
      Stay(Shown, DeniedReason);
      FProductStayed = true;
      return;
    }
    if (!Item.Climb) return;
  }
}

void TRemoval::Finish() {
  // Set before the early returns below, so Finished() is true whichever way this ends.
  FFinished = true;
  const std::string& InstallDir = FData.Folders.InstallDir;
  std::vector<std::string> Names;
  if (!os::FolderEntries(CutLastDelimiter(InstallDir), Names)) return;
  // What stays with the uninstaller until the temporary copy removes it.
  std::erase_if(Names, [&](const std::string& Name) {
    return SameText(Name, "Uninst.exe") || (FProductStayed && ContainsText(FData.KeptScripts, InstallDir + Name));
  });
  // Nothing unexpected is left, so the folder isn't listed as staying.
  if (Names.empty()) return;
  const std::string Reason = FolderReason(InstallDir);
  if (Reason == UserFilesReason) FUserFilesStay = true;
  // AddFolder never queues the install folder, so this is where it gets reported.
  Stay(CutLastDelimiter(InstallDir), Reason);
}

std::string TRemoval::FolderReason(const std::string& Folder) const {
  // The trailing backslash keeps "C:\App" from matching a file in "C:\App2".
  const std::string Inside = AddLastDelimiter(Folder);
  // One stayed file at any depth below the folder is enough, even when the user's files lie there
  // too.
  for (const std::string& File : FStayedFiles)
    if (StartsWithText(File, Inside)) return LeftFilesReason;
  return UserFilesReason;
}

int TRemoval::ExitCode() const {
  // Tested first: when the product stays, files of the user no longer change the code.
  if (FProductStayed) return ueProductStays;
  return FUserFilesStay ? ueUserFilesStay : ueRemoved;
}

std::vector<std::string> TRemoval::FoldersToFinish() const {
  if (FProductStayed) return {};
  return FFinishFolders;
}

void TRemoval::Removed(const std::string& What) { FLog.Write("削除: " + What); }

void TRemoval::Missing(const std::string& What) { FLog.Write("なし: " + What); }

// Feeds both the result page and the log. The flags behind the exit code are left to the callers.
void TRemoval::Stay(const std::string& What, const std::string& Reason) {
  FStayed.push_back({What, Reason});
  FLog.Write("残存: " + What + "（" + Reason + "）");
}
