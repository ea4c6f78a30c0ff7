// Win32 backend: registry, resources, version, run-time libraries and shell
// folders, all through the wide functions.

#include "win32/Win.h"

#include <shlobj.h>

#include "os/Registry.h"
#include "os/Resources.h"
#include "os/Shell.h"

namespace {

// The global Narrow needs its :: here, because this one-argument overload hides it inside the
// namespace.
std::string Narrow(const wchar_t* Text) { return ::Narrow(Text, wcslen(Text)); }

// A value outside the enumeration also ends at HKEY_LOCAL_MACHINE, since the last case leaves the
// switch for the final return.
HKEY RootHandle(os::TRegistryRoot Root) {
  switch (Root) {
    case os::rrClassesRoot:
      return HKEY_CLASSES_ROOT;
    case os::rrCurrentUser:
      return HKEY_CURRENT_USER;
    case os::rrLocalMachine:
      break;
  }
  return HKEY_LOCAL_MACHINE;
}

HKEY KeyHandle(os::TRegistryKey Key) { return reinterpret_cast<HKEY>(Key); }

bool SetValue(os::TRegistryKey Key, const std::string& Name, DWORD Type, const void* Data, DWORD Size) {
  return RegSetValueExW(KeyHandle(Key), Wide(Name).c_str(), 0, Type, static_cast<const BYTE*>(Data), Size) ==
         ERROR_SUCCESS;
}

}  // namespace

namespace os {

// Returns 0 when the key cannot be opened. Both branches ask for read and write access, so a key
// the user may only read fails here even though RegistryKeyExists, which asks for reading alone,
// finds it. With Create set, an existing key is opened and keeps its contents.
TRegistryKey RegistryOpenKey(TRegistryRoot Root, const std::string& Path, bool Create) {
  HKEY Key = nullptr;
  const std::wstring WidePath = Wide(Path);
  const REGSAM Access = KEY_READ | KEY_WRITE;
  const LONG Result = Create ? RegCreateKeyExW(RootHandle(Root), WidePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               Access, nullptr, &Key, nullptr)
                             : RegOpenKeyExW(RootHandle(Root), WidePath.c_str(), 0, Access, &Key);
  return Result == ERROR_SUCCESS ? reinterpret_cast<TRegistryKey>(Key) : 0;
}

void RegistryCloseKey(TRegistryKey Key) { RegCloseKey(KeyHandle(Key)); }

bool RegistryKeyExists(TRegistryRoot Root, const std::string& Path) {
  HKEY Key = nullptr;
  if (RegOpenKeyExW(RootHandle(Root), Wide(Path).c_str(), 0, KEY_READ, &Key) != ERROR_SUCCESS) return false;
  RegCloseKey(Key);
  return true;
}

// Asks for the size first, then reads into a buffer of that size. Value changes only on success. A
// REG_EXPAND_SZ text comes back with its %variables% unexpanded.
bool RegistryReadString(TRegistryKey Key, const std::string& Name, std::string& Value) {
  const std::wstring WideName = Wide(Name);
  DWORD Type = 0, Size = 0;
  if (RegQueryValueExW(KeyHandle(Key), WideName.c_str(), nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS) return false;
  if (Type != REG_SZ && Type != REG_EXPAND_SZ) return false;
  // One more character than stored, so a value saved without its
  // terminating zero still ends in one.
  std::wstring Buffer(Size / sizeof(wchar_t) + 1, L'\0');
  // The size is in bytes. "abc" stored with its zero takes 8 bytes and gets a buffer of 5
  // characters; stored without it, 6 bytes and 4 characters, the last of which stays zero.
  Size = DWORD(Buffer.size() * sizeof(wchar_t));
  if (RegQueryValueExW(KeyHandle(Key), WideName.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Buffer.data()),
                       &Size) != ERROR_SUCCESS)
    return false;
  Value = Narrow(Buffer.c_str());
  return true;
}

bool RegistryWriteString(TRegistryKey Key, const std::string& Name, const std::string& Value) {
  const std::wstring WideValue = Wide(Value);
  // The registry expects the terminating zero to be counted, in bytes: "abc" is written as (3 + 1)
  // * 2 = 8.
  return SetValue(Key, Name, REG_SZ, WideValue.c_str(), DWORD((WideValue.size() + 1) * sizeof(wchar_t)));
}

bool RegistryReadInteger(TRegistryKey Key, const std::string& Name, int32_t& Value) {
  DWORD Type = 0, Data = 0, Size = sizeof Data;
  // Size goes in as the room available and comes back as the bytes stored, so a value that is not
  // exactly one DWORD is refused and Value keeps its old content.
  if (RegQueryValueExW(KeyHandle(Key), Wide(Name).c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(&Data), &Size) !=
          ERROR_SUCCESS ||
      Type != REG_DWORD || Size != sizeof Data)
    return false;
  Value = int32_t(Data);
  return true;
}

bool RegistryWriteInteger(TRegistryKey Key, const std::string& Name, int32_t Value) {
  // The bits are kept both ways: -1 is stored as 0xFFFFFFFF and RegistryReadInteger turns it back
  // into -1.
  const DWORD Data = DWORD(Value);
  return SetValue(Key, Name, REG_DWORD, &Data, sizeof Data);
}

bool RegistryValueExists(TRegistryKey Key, const std::string& Name) {
  // With no type, data or size asked for, the query tests only the name, so a value of any type
  // counts.
  return RegQueryValueExW(KeyHandle(Key), Wide(Name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegistryDeleteValue(TRegistryKey Key, const std::string& Name) {
  return RegDeleteValueW(KeyHandle(Key), Wide(Name).c_str()) == ERROR_SUCCESS;
}

bool RegistryGetKeyInfo(TRegistryKey Key, uint32_t& SubKeys, uint32_t& Values) {
  DWORD KeyCount = 0, ValueCount = 0;
  // The counts cover direct subkeys and values of this key, not those deeper down. The results are
  // assigned only after success.
  if (RegQueryInfoKeyW(KeyHandle(Key), nullptr, nullptr, nullptr, &KeyCount, nullptr, nullptr, &ValueCount, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  SubKeys = KeyCount;
  Values = ValueCount;
  return true;
}

bool RegistryDeleteKey(TRegistryRoot Root, const std::string& Path) {
  // RegDeleteKeyW itself refuses a key with subkeys.
  return RegDeleteKeyW(RootHandle(Root), Wide(Path).c_str()) == ERROR_SUCCESS;
}

std::vector<std::string> RegistryKeyNames(TRegistryKey Key) {
  std::vector<std::string> Names;
  // Key names are at most 255 characters.
  wchar_t Name[256];
  for (DWORD Index = 0;; ++Index) {
    // Must be reset on each pass: it goes in as the buffer size with the terminating zero and
    // comes back as the name's length without it.
    DWORD Length = 256;
    // Running past the last subkey ends the loop, as does any other error. Indexes shift when
    // subkeys are deleted, so collecting all names first lets a caller delete while walking the
    // result.
    if (RegEnumKeyExW(KeyHandle(Key), Index, Name, &Length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    Names.push_back(::Narrow(Name, Length));
  }
  return Names;
}

bool FindDataResource(const std::string& Name, const uint8_t*& Data, int64_t& Size) {
  HMODULE Module = GetModuleHandleW(nullptr);
  HRSRC Info = FindResourceW(Module, Wide(Name).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (Info == nullptr) return false;
  HGLOBAL Loaded = LoadResource(Module, Info);
  if (Loaded == nullptr) return false;
  // The pointer leads into the loaded module itself: it is not to be freed and stays valid while
  // the module is loaded.
  Data = static_cast<const uint8_t*>(LockResource(Loaded));
  Size = SizeofResource(Module, Info);
  return Data != nullptr || Size == 0;
}

TOsVersion GetOsVersion() {
  OSVERSIONINFOW Info{};
  Info.dwOSVersionInfoSize = sizeof Info;
  TOsVersion Version;
  // On failure the caller gets TOsVersion as default-constructed. From Windows 8.1 on, the numbers
  // reported depend on what the program's manifest declares support for.
  if (!GetVersionExW(&Info)) return Version;
  Version.Platform = Info.dwPlatformId == VER_PLATFORM_WIN32_NT        ? opNt
                     : Info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? opWindows9x
                                                                       : opWin32s;
  Version.Major = Info.dwMajorVersion;
  Version.Minor = Info.dwMinorVersion;
  return Version;
}

TLibraryHandle LibraryLoad(const std::string& Name) {
  return reinterpret_cast<TLibraryHandle>(LoadLibraryW(Wide(Name).c_str()));
}

void LibraryFree(TLibraryHandle Library) { FreeLibrary(reinterpret_cast<HMODULE>(Library)); }

void* LibraryFunction(TLibraryHandle Library, const char* Name) {
  // Export names are narrow strings, so this lookup has no wide form and Name is passed unchanged.
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(Library), Name));
}

// Function must have the signature of SHGetFolderPathW, for instance as found by LibraryFunction;
// the cast checks nothing, and a narrow variant would fill the buffer with the wrong character
// type. The null token means the current user.
bool CallFolderPath(void* Function, TWindowHandle Owner, int Csidl, std::string& Path) {
  using TFolderPathProc = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  // Zeroed, so a call that succeeds without writing a path yields an empty Path.
  wchar_t Buffer[MAX_PATH] = {};
  const HRESULT Status =
      reinterpret_cast<TFolderPathProc>(Function)(reinterpret_cast<HWND>(Owner), Csidl, nullptr, 0, Buffer);
  if (FAILED(Status)) return false;
  Buffer[MAX_PATH - 1] = L'\0';
  Path = Narrow(Buffer);
  return true;
}

bool GetSpecialFolderPath(TWindowHandle Owner, int Csidl, std::string& Path) {
  wchar_t Buffer[MAX_PATH] = {};
  // FALSE asks for the path without creating a folder that is missing.
  if (!SHGetSpecialFolderPathW(reinterpret_cast<HWND>(Owner), Buffer, Csidl, FALSE)) return false;
  Buffer[MAX_PATH - 1] = L'\0';
  Path = Narrow(Buffer);
  return true;
}

std::string WindowsFolder() {
  wchar_t Buffer[MAX_PATH] = {};
  const UINT Length = GetWindowsDirectoryW(Buffer, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
  // more means no usable text was written.
  return Length == 0 || Length >= MAX_PATH ? std::string() : Narrow(Buffer);
}

std::string TempFolder() {
  wchar_t Buffer[MAX_PATH + 1] = {};
  const DWORD Length = GetTempPathW(MAX_PATH + 1, Buffer);
  // The buffer holds MAX_PATH characters plus the zero, so a length of exactly MAX_PATH still
  // fits, unlike in WindowsFolder.
  return Length == 0 || Length > MAX_PATH ? std::string() : Narrow(Buffer);
}

}  // namespace os
