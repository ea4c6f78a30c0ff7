/*
 * Turns UTF-8 paths into shell item ID lists and back, keeps one folder bound as the current one,
 * and runs the folder-browse dialog. The constructor obtains the allocator and the desktop folder
 * that the other methods lean on: lists are parsed, named, compared and bound relative to the
 * desktop, and shell memory goes back through the allocator. Conversion failures come back as
 * null, false or empty text; an exception is thrown only from construction.
 */
#include "OxFolder.h"

#include "Encoding.h"

namespace {

constexpr int32_t NOERROR = 0;
constexpr int CSIDL_DESKTOP = 0;
constexpr uint32_t SHGDN_NORMAL = 0;
constexpr uint32_t SHGDN_FORPARSING = 0x8000;
constexpr uint32_t BIF_RETURNONLYFSDIRS = 1;
constexpr uint32_t BIF_STATUSTEXT = 4;
constexpr uint32_t BIF_NEWDIALOGSTYLE = 64;
constexpr unsigned BFFM_INITIALIZED = 1;
// The shell's path buffers hold 260 characters, the terminating zero included.
constexpr size_t MaxPath = 260;

void AssertNoError(int32_t hRes, int Line) {
  if (hRes != NOERROR)
    throw EAssertionFailed("hRes == NOERROR (SourceCode/Common/OxFolder, line " + std::to_string(Line) + ")");
}

}  // namespace

TOxFolder::TOxFolder(os::TWindowHandle Owner) : FOwner(Owner) {
  AssertNoError(os::ShellGetAllocator(FMalloc), __LINE__);
  const int32_t hRes = os::ShellGetDesktopFolder(FDesktopFolder);
  // The destructor does not run for an object whose constructor throws, so the allocator has to be
  // released here, before the assertion below throws.
  if (hRes != NOERROR) os::ShellReleaseAllocator(FMalloc);
  AssertNoError(hRes, __LINE__);
}

TOxFolder::~TOxFolder() {
  // The list is freed through the allocator, so the allocator must be the last thing released.
  os::ShellFree(FMalloc, FCurrentFolder);
  os::ShellReleaseFolder(FFolder);
  os::ShellReleaseFolder(FDesktopFolder);
  os::ShellReleaseAllocator(FMalloc);
}

os::TItemIdList* TOxFolder::PathToIDList(const std::string& Path) {
  if (Path.empty()) return nullptr;
  const std::u16string Wide = Utf8ToUtf16(Path);
  // The length counts UTF-16 units, not UTF-8 bytes: 259 units and the zero fill the buffer, so
  // 260 is already refused.
  if (Wide.size() >= MaxPath) return nullptr;  // would not fit the shell's buffer
  os::TItemIdList* List = nullptr;
  if (os::ShellParseDisplayName(FDesktopFolder, Wide, List) != NOERROR) return nullptr;
  return List;
}

std::string TOxFolder::StrRetToString(const os::TItemIdList* List, os::TStrRet& StrRet) {
  switch (StrRet.uType) {
    case os::STRRET_WSTR: {
      std::string Text = StrRet.pOleStr != nullptr ? Utf16ToUtf8(StrRet.pOleStr) : std::string();
      os::ShellFree(FMalloc, StrRet.pOleStr);
      // Cleared so that a second use of the same record cannot free the string twice.
      StrRet.pOleStr = nullptr;
      return Text;
    }
    case os::STRRET_OFFSET:
      // Here the text lies inside the item ID list itself, so List must be the very list the name
      // was asked for.
      return os::AnsiToUtf8(reinterpret_cast<const char*>(List) + StrRet.uOffset);
    case os::STRRET_CSTR:
      // Forces an end within the array, so a name that fills it completely cannot be read past its
      // last byte.
      StrRet.cStr[sizeof StrRet.cStr - 1] = '\0';
      return os::AnsiToUtf8(StrRet.cStr);
  }
  return "";
}

bool TOxFolder::IsDesktop(const os::TItemIdList* List) {
  if (List == nullptr) return true;
  os::TItemIdList* Desktop = os::ShellGetSpecialFolderLocation(FOwner, CSIDL_DESKTOP);
  if (Desktop == nullptr) return false;
  const int32_t Order = os::ShellCompareIDs(FDesktopFolder, 0, List, Desktop);
  os::ShellFree(FMalloc, Desktop);
  return Order == 0;
}

bool TOxFolder::SetFolder(os::TItemIdList* List) {
  // The old list and folder go first, so List must not be the list already held. List is kept even
  // when binding fails, and is then freed by the next call or the destructor.
  os::ShellFree(FMalloc, FCurrentFolder);
  os::ShellReleaseFolder(FFolder);
  FFolder = nullptr;
  FCurrentFolder = List;
  int32_t hRes;
  if (List == nullptr || IsDesktop(List)) {
    hRes = os::ShellGetDesktopFolder(FFolder);
  } else {
    hRes = os::ShellBindToFolder(FDesktopFolder, List, FFolder);
  }
  return hRes == NOERROR;
}

std::string TOxFolder::IDListToPath(const os::TItemIdList* List, bool ParsingNameOnly) {
  std::string Text;
  os::TStrRet Name{};
  if (os::ShellGetDisplayNameOf(FDesktopFolder, List, SHGDN_FORPARSING, Name) == NOERROR)
    Text = StrRetToString(List, Name);
  // A parsing name beginning with ":" is a virtual folder's class identifier.
  if (!Text.empty() && Text[0] == ':') Text.clear();
  if (!ParsingNameOnly && Text.empty()) {
    // The first query may have left its type and a spent string behind; the second starts from an
    // empty record.
    Name = os::TStrRet{};
    if (os::ShellGetDisplayNameOf(FDesktopFolder, List, SHGDN_NORMAL, Name) == NOERROR)
      Text = StrRetToString(List, Name);
  }
  return Text;
}

os::TItemIdList* TOxFolder::BrowseForFolder(const std::string& Title, const os::TItemIdList* InitialSelection,
                                            const os::TItemIdList* Root, uint32_t Flags) {
  os::TBrowseInfo Info;
  Info.Owner = FOwner;
  Info.Root = Root;
  Info.Title = Title;
  // The caller's flags are added to the three fixed ones and cannot switch those off.
  Info.Flags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE | Flags;
  Info.Callback = BrowseCallback;
  Info.Data = reinterpret_cast<intptr_t>(InitialSelection);
  return os::ShellBrowseForFolder(Info);
}

// Data is the InitialSelection pointer that BrowseForFolder stored, so that list must stay alive
// until the dialog has opened.
int TOxFolder::BrowseCallback(os::TWindowHandle Dialog, unsigned Message, intptr_t, intptr_t Data) {
  if (Message == BFFM_INITIALIZED) os::ShellBrowseSelect(Dialog, reinterpret_cast<const os::TItemIdList*>(Data));
  return 0;
}
