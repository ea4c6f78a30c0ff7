#pragma once
// The shell's namespace of items: item ID lists, folder objects and the
// folder-browse dialog (see os/Files.h for how the seam works). win32 calls
// the shell; sim models it for the wizard's folder choice
// (platform/sim/SimMachine.h); host, for the tools, has none.
// Results are the shell's status codes: 0 is success, negative a failure.

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/Shell.h"

namespace os {

// The shell's own objects, seen only through these functions.
struct TShellAllocator;
struct TShellFolder;
struct TItemIdList;

int32_t ShellGetAllocator(TShellAllocator*& Allocator);
int32_t ShellGetDesktopFolder(TShellFolder*& Folder);
void ShellReleaseAllocator(TShellAllocator* Allocator);
void ShellReleaseFolder(TShellFolder* Folder);
// Frees an item ID list or a string the shell allocated; null is ignored.
void ShellFree(TShellAllocator* Allocator, void* Memory);

// A display name as the shell hands it out (the layout of STRRET).
constexpr uint32_t STRRET_WSTR = 0;
constexpr uint32_t STRRET_OFFSET = 1;
constexpr uint32_t STRRET_CSTR = 2;
struct TStrRet {
  uint32_t uType;
  union {
    char16_t* pOleStr;  // allocated by the shell allocator
    uint32_t uOffset;   // of ANSI text inside the item ID list
    char cStr[260];     // ANSI text
  };
};

// Parses a path (wide text) below Folder into a new item ID list.
int32_t ShellParseDisplayName(TShellFolder* Folder, const std::u16string& Name, TItemIdList*& List);
// The shell's order of two items: the low 16 bits of a successful result.
int32_t ShellCompareIDs(TShellFolder* Folder, intptr_t Param, const TItemIdList* A, const TItemIdList* B);
int32_t ShellBindToFolder(TShellFolder* Parent, const TItemIdList* List, TShellFolder*& Folder);
int32_t ShellGetDisplayNameOf(TShellFolder* Folder, const TItemIdList* List, uint32_t Flags, TStrRet& Name);
// The item ID list of a special folder; null when the shell has none.
TItemIdList* ShellGetSpecialFolderLocation(TWindowHandle Owner, int Csidl);
// Text in the system's ANSI code page, as UTF-8.
std::string AnsiToUtf8(const char* Text);

// The dialog's callback: the dialog window, the message, its parameter and
// the caller's data. It returns 0.
using TBrowseCallback = int (*)(TWindowHandle Dialog, unsigned Message, intptr_t Param, intptr_t Data);
struct TBrowseInfo {
  TWindowHandle Owner = 0;
  const TItemIdList* Root = nullptr;
  std::string Title;
  uint32_t Flags = 0;
  TBrowseCallback Callback = nullptr;
  intptr_t Data = 0;
};
// The modal folder-browse dialog; the chosen item, or null when cancelled.
TItemIdList* ShellBrowseForFolder(const TBrowseInfo& Info);
// Asks the dialog to select an item ID list (Data), from its callback.
void ShellBrowseSelect(TWindowHandle Dialog, const TItemIdList* List);

}  // namespace os
