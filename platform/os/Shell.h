#pragma once
// The system's version, libraries loaded at run time and the folders the
// system names (see os/Files.h for how the seam works). Folder paths are
// UTF-8; a failed lookup is a false result or an empty text.

#include <cstdint>
#include <string>

namespace os {

// A window as the system knows it; 0 is none.
using TWindowHandle = intptr_t;

enum TOsPlatform { opWin32s, opWindows9x, opNt };

struct TOsVersion {
  TOsPlatform Platform = opNt;
  uint32_t Major = 0;
  uint32_t Minor = 0;
};
TOsVersion GetOsVersion();

// A library loaded at run time; 0 is none.
using TLibraryHandle = intptr_t;

// Loads the library by file name; 0 when it cannot be loaded.
TLibraryHandle LibraryLoad(const std::string& Name);
void LibraryFree(TLibraryHandle Library);
// The exported function Name; null when the library has none of that name.
void* LibraryFunction(TLibraryHandle Library, const char* Name);

// The export the folder-path call expects, found with LibraryFunction.
constexpr const char* FolderPathFunctionName = "SHGetFolderPathW";
// Calls that function for the folder Csidl with no access token and flags
// 0. True, with the path, when its status is not negative.
bool CallFolderPath(void* Function, TWindowHandle Owner, int Csidl, std::string& Path);

// The shell's special folder Csidl, without creating it. False when the
// shell cannot name it.
bool GetSpecialFolderPath(TWindowHandle Owner, int Csidl, std::string& Path);

// The Windows folder, without a trailing backslash; empty on failure.
std::string WindowsFolder();
// The folder for temporary files, ending with a backslash; empty on failure.
std::string TempFolder();

}  // namespace os
