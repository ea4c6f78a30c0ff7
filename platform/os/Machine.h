#pragma once
// Drives, the user's account and local group membership (see os/Files.h
// for how the seam works). Texts are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// The kinds of drive, numbered as the system numbers them.
enum TDriveType : uint32_t {
  dtUnknown = 0,
  dtNoRootDir = 1,
  dtRemovable = 2,
  dtFixed = 3,
  dtRemote = 4,  // a mapped network drive
  dtCdRom = 5,
  dtRamDisk = 6,
};

// The kind of the drive whose root is Root ("C:\").
TDriveType GetDriveKind(const std::string& Root);
// Bytes free to the calling user on the drive of Root; false when the
// query fails.
bool GetDiskFreeBytes(const std::string& Root, uint64_t& FreeBytes);
// The account name of the user running this process; false on failure.
bool GetCurrentUserName(std::string& Name);

// The network library, loaded at run time, and the two exports the
// group-membership query needs (found with LibraryFunction, os/Shell.h).
constexpr const char* NetApiLibraryName = "netapi32.dll";
constexpr const char* LocalGroupGetMembersFunctionName = "NetLocalGroupGetMembers";
constexpr const char* NetApiBufferFreeFunctionName = "NetApiBufferFree";
// The status that says more entries follow.
constexpr uint32_t NetMoreData = 234;

// Calls that export for the local group Group on this computer, at the
// level that names each member as "domain\name", with no limit on the
// length. Resume carries over between calls (start with 0). Returns the
// call's status; Buffer receives the block the call allocated (for
// CallNetApiBufferFree; null when none) and Members the names it holds.
uint32_t CallLocalGroupGetMembers(void* Function, const std::u16string& Group, uintptr_t& Resume,
                                  void*& Buffer, std::vector<std::u16string>& Members);
void CallNetApiBufferFree(void* Function, void* Buffer);

}  // namespace os
