// Win32 backend: drives, the user's account and local group membership.

#include "win32/Win.h"

#include <lm.h>

#include "os/Machine.h"

namespace {

using TLocalGroupGetMembers = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*, DWORD, LPDWORD,
                                                        LPDWORD, PDWORD_PTR);
using TNetApiBufferFree = NET_API_STATUS(WINAPI*)(LPVOID);

// Room for the longest account name and its terminating zero.
constexpr DWORD UserNameLength = 257;

}  // namespace

namespace os {

// The cast holds only while TDriveType numbers its values as GetDriveTypeW does.
TDriveType GetDriveKind(const std::string& Root) {
  return static_cast<TDriveType>(GetDriveTypeW(Wide(Root).c_str()));
}

bool GetDiskFreeBytes(const std::string& Root, uint64_t& FreeBytes) {
  ULARGE_INTEGER Free{}, Total{}, TotalFree{};
  if (!GetDiskFreeSpaceExW(Wide(Root).c_str(), &Free, &Total, &TotalFree)) return false;
  // What this user may still use, which a quota can make less than TotalFree. A failure leaves
  // FreeBytes as it was.
  FreeBytes = Free.QuadPart;
  return true;
}

bool GetCurrentUserName(std::string& Name) {
  wchar_t Buffer[UserNameLength] = {};
  DWORD Length = UserNameLength;
  if (!GetUserNameW(Buffer, &Length)) return false;
  Name = Narrow(Buffer, wcslen(Buffer));
  return true;
}

// Reads one block of members through the function pointer given. On ERROR_MORE_DATA the caller can
// call again with the same Resume, which starts at 0. Members is replaced on each call, and each
// Buffer is the caller's to hand to CallNetApiBufferFree.
uint32_t CallLocalGroupGetMembers(void* Function, const std::u16string& Group, uintptr_t& Resume,
                                  void*& Buffer, std::vector<std::u16string>& Members) {
  const auto GetMembers = reinterpret_cast<TLocalGroupGetMembers>(Function);
  const std::wstring Name(Group.begin(), Group.end());
  LPBYTE Block = nullptr;
  DWORD Read = 0;
  DWORD Total = 0;
  DWORD_PTR Handle = Resume;
  // The null server means this computer; level 3 has to match the LOCALGROUP_MEMBERS_INFO_3
  // entries read below.
  const NET_API_STATUS Status = GetMembers(nullptr, Name.c_str(), 3, &Block, MAX_PREFERRED_LENGTH, &Read, &Total, &Handle);
  Resume = Handle;
  Buffer = Block;
  Members.clear();
  if (Block != nullptr && (Status == NERR_Success || Status == ERROR_MORE_DATA)) {
    const auto* Entries = reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_3*>(Block);
    for (DWORD I = 0; I < Read; ++I) {
      // The text lies inside Block, so it is copied before the caller frees that.
      const wchar_t* Text = Entries[I].lgrmi3_domainandname;
      if (Text != nullptr) Members.emplace_back(reinterpret_cast<const char16_t*>(Text));
    }
  }
  return Status;
}

void CallNetApiBufferFree(void* Function, void* Buffer) {
  if (Buffer != nullptr) reinterpret_cast<TNetApiBufferFree>(Function)(Buffer);
}

}  // namespace os
