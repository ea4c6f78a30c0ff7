#pragma once
// The shell folder helper: paths to shell item ID lists and back, a current
// folder bound to its shell folder object, and the folder-browse dialog.
// Windows build only: it is a thin adapter over the real shell.

#include <cstdint>
#include <string>

#include "Exception.h"
#include "os/ShellNamespace.h"

// A broken promise of the shell that the helper cannot work without.
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

class TOxFolder {
public:
  // EAssertionFailed ("hRes == NOERROR") when the shell allocator or the
  // desktop folder cannot be had.
  explicit TOxFolder(os::TWindowHandle Owner);
  virtual ~TOxFolder();
  TOxFolder(const TOxFolder&) = delete;
  TOxFolder& operator=(const TOxFolder&) = delete;

  // A new item ID list for the path (the caller's), or null when the text
  // is empty or the shell cannot parse it.
  os::TItemIdList* PathToIDList(const std::string& Path);
  // The text of a display name; a wide string in it is freed.
  std::string StrRetToString(const os::TItemIdList* List, os::TStrRet& StrRet);
  // Null is the desktop.
  bool IsDesktop(const os::TItemIdList* List);
  // Makes List (now the object's) the current folder and binds its folder
  // object; null or the desktop binds the desktop. True when binding worked.
  bool SetFolder(os::TItemIdList* List);
  // The item's file-system path, without a trailing backslash; empty for a
  // virtual folder. Unless ParsingNameOnly, a virtual folder gives its
  // display name instead.
  std::string IDListToPath(const os::TItemIdList* List, bool ParsingNameOnly);
  // The modal dialog, opening on InitialSelection and limited to Root; the
  // chosen folder's item ID list (the caller's), or null when cancelled.
  os::TItemIdList* BrowseForFolder(const std::string& Title, const os::TItemIdList* InitialSelection,
                                   const os::TItemIdList* Root, uint32_t Flags);
  static int BrowseCallback(os::TWindowHandle Dialog, unsigned Message, intptr_t Param, intptr_t Data);

  os::TShellAllocator* Allocator() const { return FMalloc; }

private:
  os::TWindowHandle FOwner;
  os::TShellAllocator* FMalloc = nullptr;
  os::TShellFolder* FDesktopFolder = nullptr;
  os::TItemIdList* FCurrentFolder = nullptr;
  os::TShellFolder* FFolder = nullptr;
};
