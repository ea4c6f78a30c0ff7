// Win32 backend: the shell namespace and the folder-browse dialog.

#include "win32/Win.h"

#include <shlobj.h>
#include <cstddef>

#include "os/ShellNamespace.h"

// ShellGetDisplayNameOf hands a TStrRet straight to the shell as a STRRET, so size and member
// offsets must agree or the shell would write to the wrong places.
static_assert(sizeof(os::TStrRet) == sizeof(STRRET));
static_assert(offsetof(os::TStrRet, pOleStr) == offsetof(STRRET, pOleStr));
static_assert(offsetof(os::TStrRet, cStr) == offsetof(STRRET, cStr));

namespace {

IMalloc* MallocOf(os::TShellAllocator* A) { return reinterpret_cast<IMalloc*>(A); }
IShellFolder* FolderOf(os::TShellFolder* F) { return reinterpret_cast<IShellFolder*>(F); }
PCUIDLIST_RELATIVE ListOf(const os::TItemIdList* L) { return reinterpret_cast<PCUIDLIST_RELATIVE>(L); }

// The portable callback and its data, carried through the dialog's own.
struct TBrowseCall {
  os::TBrowseCallback Callback;
  intptr_t Data;
};

// The dialog passes back its lParam as the last argument, which ShellBrowseForFolder set to its
// TBrowseCall; the portable callback receives only its own Data from it.
int CALLBACK BrowseTrampoline(HWND Dialog, UINT Message, LPARAM Param, LPARAM Call) {
  const auto* C = reinterpret_cast<const TBrowseCall*>(Call);
  return C->Callback(reinterpret_cast<os::TWindowHandle>(Dialog), Message, Param, C->Data);
}

}  // namespace

namespace os {

int32_t ShellGetAllocator(TShellAllocator*& Allocator) {
  IMalloc* M = nullptr;
  const HRESULT Result = SHGetMalloc(&M);
  Allocator = reinterpret_cast<TShellAllocator*>(M);
  return Result;
}

int32_t ShellGetDesktopFolder(TShellFolder*& Desktop) {
  IShellFolder* F = nullptr;
  const HRESULT Result = SHGetDesktopFolder(&F);
  Desktop = reinterpret_cast<TShellFolder*>(F);
  return Result;
}

void ShellReleaseAllocator(TShellAllocator* Allocator) {
  if (Allocator != nullptr) MallocOf(Allocator)->Release();
}

void ShellReleaseFolder(TShellFolder* F) {
  if (F != nullptr) FolderOf(F)->Release();
}

void ShellFree(TShellAllocator* Allocator, void* Memory) {
  if (Memory != nullptr) MallocOf(Allocator)->Free(Memory);
}

int32_t ShellParseDisplayName(TShellFolder* F, const std::u16string& Name, TItemIdList*& Result) {
  // wchar_t is 16 bits on Windows, so the units copy one to one, surrogate pairs included. The
  // copy is needed because ParseDisplayName takes a writable string.
  std::wstring Text(Name.begin(), Name.end());
  PIDLIST_RELATIVE Parsed = nullptr;
  const HRESULT Status = FolderOf(F)->ParseDisplayName(nullptr, nullptr, Text.data(), nullptr, &Parsed, nullptr);
  // A parsed list is the caller's to free through ShellFree.
  Result = SUCCEEDED(Status) ? reinterpret_cast<TItemIdList*>(Parsed) : nullptr;
  return Status;
}

int32_t ShellCompareIDs(TShellFolder* F, intptr_t Param, const TItemIdList* A, const TItemIdList* B) {
  // The order sits in the low 16 bits of the status as a signed number. A result of 0x0000FFFF is
  // positive as int32_t but means -1, so callers must cut it to 16 bits before testing the sign.
  return FolderOf(F)->CompareIDs(Param, ListOf(A), ListOf(B));
}

int32_t ShellBindToFolder(TShellFolder* Parent, const TItemIdList* L, TShellFolder*& Result) {
  IShellFolder* Bound = nullptr;
  const HRESULT Status = FolderOf(Parent)->BindToObject(ListOf(L), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&Bound));
  // The bound folder carries its own reference, to be given back with ShellReleaseFolder; Parent
  // may be released separately.
  Result = SUCCEEDED(Status) ? reinterpret_cast<TShellFolder*>(Bound) : nullptr;
  return Status;
}

int32_t ShellGetDisplayNameOf(TShellFolder* F, const TItemIdList* L, uint32_t Flags, TStrRet& Name) {
  return FolderOf(F)->GetDisplayNameOf(reinterpret_cast<PCUITEMID_CHILD>(L), Flags, reinterpret_cast<STRRET*>(&Name));
}

TItemIdList* ShellGetSpecialFolderLocation(TWindowHandle Owner, int Csidl) {
  PIDLIST_ABSOLUTE Result = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(reinterpret_cast<HWND>(Owner), Csidl, &Result))) return nullptr;
  return reinterpret_cast<TItemIdList*>(Result);
}

std::string AnsiToUtf8(const char* Text) {
  const int Length = MultiByteToWideChar(CP_ACP, 0, Text, -1, nullptr, 0);
  // The length counts the terminating zero: 0 is a failure and 1 an empty text, while "abc" gives
  // 4, of which 3 units are passed to Narrow.
  if (Length <= 1) return "";
  std::wstring Wide(size_t(Length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Text, -1, Wide.data(), Length);
  return Narrow(Wide.c_str(), size_t(Length - 1));
}

TItemIdList* ShellBrowseForFolder(const TBrowseInfo& Info) {
  // The dialog writes the chosen item's display name here; the text is dropped, since the returned
  // list identifies the item.
  wchar_t DisplayName[MAX_PATH] = {};
  const std::wstring Title = Wide(Info.Title);
  // Lives on this stack frame, which is enough because SHBrowseForFolderW returns only after the
  // dialog has closed.
  TBrowseCall Call{Info.Callback, Info.Data};
  BROWSEINFOW B{};
  B.hwndOwner = reinterpret_cast<HWND>(Info.Owner);
  B.pidlRoot = reinterpret_cast<PCIDLIST_ABSOLUTE>(Info.Root);
  B.pszDisplayName = DisplayName;
  B.lpszTitle = Title.c_str();
  B.ulFlags = Info.Flags;
  if (Info.Callback != nullptr) {
    B.lpfn = BrowseTrampoline;
    B.lParam = reinterpret_cast<LPARAM>(&Call);
  }
  // Null when the user cancels; otherwise the caller frees the list with ShellFree.
  return reinterpret_cast<TItemIdList*>(SHBrowseForFolderW(&B));
}

void ShellBrowseSelect(TWindowHandle Dialog, const TItemIdList* L) {
  // FALSE tells the dialog that the last argument is an item list; TRUE would make it read a path
  // string.
  SendMessageW(reinterpret_cast<HWND>(Dialog), BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(L));
}

}  // namespace os
