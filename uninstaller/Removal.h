#pragma once
// The removal itself, one item at a time so a window can show its progress:
// what the scripts installed, in the order files, shortcuts, folders (the
// deepest first, each only when empty), the custom registry values, the
// application key's "InstallDir" and the uninstall entry (their keys only
// when empty). Nothing the scripts do not name is touched.
//
// A file of the product that cannot be removed (in use, read-only, no
// right) stays and keeps the product registered, with its uninstaller and
// the kept scripts, so that it can be uninstalled again once the cause is
// gone. The uninstaller itself and the install folder go last, from a
// temporary copy, once this process has ended (Uninstmain.h).

#include <set>
#include <string>
#include <vector>

#include "InstallLog.h"
#include "Uninstu.h"
#include "os/Registry.h"

// Something that stayed, and why, as the finish page and the log show it.
struct TStayed {
  std::string What;
  std::string Reason;
};

class TRemoval {
public:
  // Plans the removal of what Data's scripts installed. Log receives a line
  // for every item.
  TRemoval(const TUninstData& Data, TInstallLog& Log);

  int Count() const { return int(FItems.size()); }
  // What item Index removes, as the log names it.
  const std::string& Shown(int Index) const { return FItems[size_t(Index)].Shown; }
  // Removes item Index; call each once, in order, then Finish.
  void Remove(int Index);
  // Looks at what is left in the install folder.
  void Finish();
  bool Finished() const { return FFinished; }

  const std::vector<TStayed>& Stayed() const { return FStayed; }
  // Some of the product's files or registry entries stayed.
  bool ProductStayed() const { return FProductStayed; }
  // The process's exit code (Uninstmain.h): removed, files the user made
  // stay, or the product's own stay.
  int ExitCode() const;
  // Once this process has ended: the uninstaller to delete and the folders
  // to remove when empty, deepest first (the install folder, and the
  // folders above it that the script's default folder adds, when the
  // product was installed there). Empty while the product stays.
  std::vector<std::string> FoldersToFinish() const;

private:
  enum TItemKind {
    ikFile,
    ikFolder,  // removed when empty
    ikValue,
    ikKeys,  // a key and, with Climb, the keys above it, each while empty
  };
  struct TItem {
    TItemKind Kind;
    std::string Path;  // file, folder or registry key
    std::string Name;  // value name
    os::TRegistryRoot Root = os::rrLocalMachine;
    bool Climb = false;
    // The registration, which stays while the product's files do.
    bool Registration = false;
    std::string Shown;
  };

  void Add(const TItem& Item);
  void AddFile(const std::string& Path, bool Registration);
  void AddFolder(const std::string& Path);
  void AddValue(os::TRegistryRoot Root, const std::string& Key, const std::string& Name, bool Registration);
  void AddKeys(os::TRegistryRoot Root, const std::string& Key, bool Climb, bool Registration);

  void RemoveFile(const TItem& Item);
  void RemoveFolder(const TItem& Item);
  void RemoveValue(const TItem& Item);
  void RemoveKeys(const TItem& Item);
  void Removed(const std::string& What);
  void Missing(const std::string& What);
  void Stay(const std::string& What, const std::string& Reason);
  // Why a folder that is not empty stays.
  std::string FolderReason(const std::string& Folder) const;

  const TUninstData& FData;
  TInstallLog& FLog;
  std::vector<TItem> FItems;
  std::set<std::string> FPlanned;  // kind and upper-cased name of every item
  std::vector<std::string> FFinishFolders;
  std::vector<TStayed> FStayed;
  std::vector<std::string> FStayedFiles;
  bool FProductStayed = false;
  bool FUserFilesStay = false;
  bool FFinished = false;
};

// The folders a path adds below the folder its leading macro names, deepest
// first: "<PROGRAMS>Vendor\App" gives the Programs folder's "Vendor\App" and
// "Vendor". Path is a folder, with or without its trailing backslash; a path
// without a known macro, or whose macro names no folder here, adds none.
std::vector<std::string> FoldersBelowMacro(const TFolderTable& Folders, const std::string& Path);
