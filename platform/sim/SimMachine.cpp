// Sim backend: drives, the user's account, local groups, the shell
// namespace and the folder-browse dialog, answered from what the test set.

#include "sim/SimMachine.h"

#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "Encoding.h"
#include "os/Files.h"
#include "os/Machine.h"
#include "os/ShellNamespace.h"
#include "os/System.h"

// The shell's objects, as the sim makes them.
namespace os {
// Holds no state: ShellGetAllocator hands out the address of the one kept in Machine, and
// ShellFree does not look at which allocator it is given.
struct TShellAllocator {};
struct TShellFolder {
  std::string Path;  // "" is the desktop
};
struct TItemIdList {
  std::string Path;  // "" is the desktop, ComputerFolder the computer
};
}  // namespace os

namespace {

constexpr uint32_t NoSuchGroup = 2220;
// The cast makes the value negative, which is how COM marks a failure; 0 or above, as
// ShellCompareIDs returns, counts as success.
constexpr int32_t NotFound = int32_t(0x80070002);
constexpr unsigned BrowseInitialized = 1;
constexpr int CsidlDesktop = 0x0000;
constexpr int CsidlDrives = 0x0011;

// Windows compares names without regard to ASCII case.
std::string Folded(std::string Text) {
  for (char& C : Text)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return Text;
}

// The folded drive letter at the start of Root, or 0 when there is none: "c:\Temp" gives 'C',
// while "\\server\share" and a lone "C" give 0. The letter is the key of DriveTypes and FreeSpace,
// so setters and queries must both come through here.
char DriveOf(const std::string& Root) {
  if (Root.size() < 2 || Root[1] != ':') return 0;
  const char C = Root[0];
  return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C;
}

// Everything the sim answers from, in one object, so that ResetMachine can restore the defaults by
// assigning a fresh one. The raw pointers in NetBuffers and ShellMemory are owned here until they
// are freed, and the assignment alone would not delete them.
struct TSimMachine {
  std::map<char, os::TDriveType> DriveTypes;
  std::map<char, uint64_t> FreeSpace;
  std::vector<std::string> FreeSpaceQueries;
  std::string UserName = "User";
  std::map<std::string, std::vector<sim::TGroupMembersAnswer>> Groups;  // by folded name
  std::set<void*> NetBuffers;
  std::deque<std::optional<std::string>> BrowseAnswers;
  std::vector<sim::TBrowseCall> BrowseCalls;
  std::map<void*, bool> ShellMemory;  // handed out, true for a string
  os::TShellAllocator Allocator;
};

TSimMachine Machine;

// Makes a list and enters it in ShellMemory, which lets ShellFree accept it and ShellAllocations
// count it. A list made without this entry could not be freed through the shell.
os::TItemIdList* NewList(const std::string& Path) {
  auto* List = new os::TItemIdList{Path};
  Machine.ShellMemory[List] = false;
  return List;
}

// Deletes the block but leaves its entry in ShellMemory to the caller. IsString must be the flag
// stored with the block, since strings come from new[] and lists from new, and each needs its
// matching delete.
void FreeShellMemory(void* Memory, bool IsString) {
  if (IsString) {
    delete[] static_cast<char16_t*>(Memory);
  } else {
    delete static_cast<os::TItemIdList*>(Memory);
  }
}

// A path as the shell names it: no trailing backslash except on a drive root.
std::string ShellPath(std::string Path) {
  while (Path.size() > 3 && Path.back() == '\\') Path.pop_back();
  // "C:\Temp\\" has become "C:\Temp" here, while "C:\" keeps its backslash because the loop stops
  // at three characters.
  return Path;
}

}  // namespace

namespace sim {

// Frees the blocks still handed out before the assignment drops the pointers to them. Lists,
// strings and query buffers that a caller still holds are dangling afterwards and must not be
// used.
void ResetMachine() {
  for (void* Buffer : Machine.NetBuffers) delete static_cast<char*>(Buffer);
  for (auto& [Memory, IsString] : Machine.ShellMemory) FreeShellMemory(Memory, IsString);
  Machine = TSimMachine{};
}

// The colon is added because DriveOf accepts a letter only when one follows it; that way 'd' and
// 'D' set the same drive.
void SetDriveType(char Drive, os::TDriveType Type) { Machine.DriveTypes[DriveOf(std::string(1, Drive) + ":")] = Type; }

void SetDriveFreeSpace(char Drive, uint64_t Bytes) { Machine.FreeSpace[DriveOf(std::string(1, Drive) + ":")] = Bytes; }

const std::vector<std::string>& FreeSpaceQueries() { return Machine.FreeSpaceQueries; }

void SetUserName(const std::string& Name) { Machine.UserName = Name; }

// Replaces earlier answers for the group, whatever the case of its name. How far a query has got
// is kept in the caller's resume value, not here.
void SetGroupMembers(const std::string& Group, std::vector<TGroupMembersAnswer> Answers) {
  Machine.Groups[Folded(Group)] = std::move(Answers);
}

int NetApiBuffersInUse() { return int(Machine.NetBuffers.size()); }

void AnswerBrowse(std::optional<std::string> Folder) { Machine.BrowseAnswers.push_back(std::move(Folder)); }

const std::vector<TBrowseCall>& BrowseCalls() { return Machine.BrowseCalls; }

int ShellAllocations() { return int(Machine.ShellMemory.size()); }

}  // namespace sim

namespace os {

// What the test set wins, even for C. Without a setting C is fixed and anything else, a root
// without a drive letter included, has no root.
TDriveType GetDriveKind(const std::string& Root) {
  const char Drive = DriveOf(Root);
  auto Found = Machine.DriveTypes.find(Drive);
  if (Found != Machine.DriveTypes.end()) return Found->second;
  return Drive == 'C' ? dtFixed : dtNoRootDir;
}

// The query is noted before the lookup, so failed ones show in FreeSpaceQueries too. On failure
// FreeBytes keeps its old value.
bool GetDiskFreeBytes(const std::string& Root, uint64_t& FreeBytes) {
  Machine.FreeSpaceQueries.push_back(Root);
  auto Found = Machine.FreeSpace.find(DriveOf(Root));
  if (Found == Machine.FreeSpace.end()) return false;
  FreeBytes = Found->second;
  return true;
}

bool GetCurrentUserName(std::string& Name) {
  Name = Machine.UserName;
  return true;
}

// The resume value counts the answers given, so a test's answers come one per call.
uint32_t CallLocalGroupGetMembers(void*, const std::u16string& Group, uintptr_t& Resume, void*& Buffer,
                                  std::vector<std::u16string>& Members) {
  Buffer = nullptr;
  Members.clear();
  auto Found = Machine.Groups.find(Folded(Utf16ToUtf8(Group)));
  // With two answers set, resume values 0 and 1 fetch them and 2 ends here with a null Buffer. The
  // caller must therefore start at 0 and pass the value back unchanged.
  if (Found == Machine.Groups.end() || Resume >= Found->second.size()) return NoSuchGroup;
  const sim::TGroupMembersAnswer& Answer = Found->second[Resume];
  ++Resume;
  // The members travel in the vector, so this one byte merely gives the caller something to free.
  // It is handed out whatever status the answer carries, hence also with an error status set by
  // the test.
  Buffer = new char;
  Machine.NetBuffers.insert(Buffer);
  for (const std::string& Member : Answer.Members) Members.push_back(Utf8ToUtf16(Member));
  return Answer.Status;
}

void CallNetApiBufferFree(void*, void* Buffer) {
  // Only a block still in NetBuffers is deleted, so null or a second call for the same block does
  // nothing.
  if (Machine.NetBuffers.erase(Buffer) != 0) delete static_cast<char*>(Buffer);
}

int32_t ShellGetAllocator(TShellAllocator*& Allocator) {
  Allocator = &Machine.Allocator;
  return 0;
}

// The caller owns the folder and gives it back with ShellReleaseFolder. Folders are not entered in
// ShellMemory, so ShellAllocations does not count them and ResetMachine does not free them.
int32_t ShellGetDesktopFolder(TShellFolder*& Folder) {
  Folder = new TShellFolder{};
  return 0;
}

void ShellReleaseAllocator(TShellAllocator*) {}

void ShellReleaseFolder(TShellFolder* Folder) { delete Folder; }

void ShellFree(TShellAllocator*, void* Memory) {
  auto Found = Machine.ShellMemory.find(Memory);
  if (Found == Machine.ShellMemory.end()) return;
  // The entry must outlive this call, because it holds the flag that picks the right delete.
  FreeShellMemory(Memory, Found->second);
  Machine.ShellMemory.erase(Found);
}

// The folder argument is ignored, so Name has to be a full path. List is null on failure and
// otherwise belongs to the caller, who frees it with ShellFree.
int32_t ShellParseDisplayName(TShellFolder*, const std::u16string& Name, TItemIdList*& List) {
  const std::string Path = ShellPath(Utf16ToUtf8(Name));
  List = nullptr;
  if (GetPathAttributes(Path) == InvalidFileAttributes) return NotFound;
  List = NewList(Path);
  return 0;
}

int32_t ShellCompareIDs(TShellFolder*, intptr_t, const TItemIdList* A, const TItemIdList* B) {
  const std::string NameA = Folded(A != nullptr ? A->Path : "");
  const std::string NameB = Folded(B != nullptr ? B->Path : "");
  // The shell's comparison returns its order in the low 16 bits, read as signed: 0xFFFF is -1
  // there, yet positive as a whole and so no failure. "C:\A" against "C:\b" gives 0xFFFF, and a
  // null list equals the desktop.
  return NameA == NameB ? 0 : (NameA < NameB ? 0xFFFF : 1);
}

int32_t ShellBindToFolder(TShellFolder*, const TItemIdList* List, TShellFolder*& Folder) {
  Folder = new TShellFolder{List != nullptr ? List->Path : ""};
  return 0;
}

// Every name is the parsing name: the computer's is its class identifier.
int32_t ShellGetDisplayNameOf(TShellFolder*, const TItemIdList* List, uint32_t, TStrRet& Name) {
  const std::u16string Wide = Utf8ToUtf16(List != nullptr ? List->Path : "");
  auto* Copy = new char16_t[Wide.size() + 1];
  std::memcpy(Copy, Wide.c_str(), (Wide.size() + 1) * sizeof(char16_t));
  // Marked true because the copy came from new[]. The caller frees it with ShellFree, like a list.
  Machine.ShellMemory[Copy] = true;
  Name.uType = STRRET_WSTR;
  Name.pOleStr = Copy;
  return 0;
}

// The sim's shell has the two folders above all paths.
TItemIdList* ShellGetSpecialFolderLocation(TWindowHandle, int Csidl) {
  if (Csidl == CsidlDesktop) return NewList("");
  if (Csidl == CsidlDrives) return NewList(sim::ComputerFolder);
  return nullptr;
}

std::string AnsiToUtf8(const char* Text) { return Cp932ToUtf8(Text); }

// Plays one dialog: record it, let the callback run, then take the next queued answer. A list it
// returns belongs to the caller.
TItemIdList* ShellBrowseForFolder(const TBrowseInfo& Info) {
  sim::TBrowseCall Call;
  Call.Title = Info.Title;
  Call.Flags = Info.Flags;
  Call.Root = Info.Root != nullptr ? Info.Root->Path : "";
  // This must come before the callback: a callback that calls ShellBrowseSelect has its selection
  // written into the last record, which has to be this dialog's.
  Machine.BrowseCalls.push_back(Call);
  // The dialog's own window is not needed by anyone: 1 stands for it.
  if (Info.Callback != nullptr) Info.Callback(1, BrowseInitialized, 0, Info.Data);
  if (Machine.BrowseAnswers.empty()) return nullptr;
  std::optional<std::string> Answer = Machine.BrowseAnswers.front();
  // A queued nullopt is used up like any other answer, so it cancels this dialog and leaves the
  // next one its own answer.
  Machine.BrowseAnswers.pop_front();
  return Answer ? NewList(ShellPath(*Answer)) : nullptr;
}

void ShellBrowseSelect(TWindowHandle, const TItemIdList* List) {
  if (!Machine.BrowseCalls.empty()) Machine.BrowseCalls.back().Selection = List != nullptr ? List->Path : "";
}

}  // namespace os
