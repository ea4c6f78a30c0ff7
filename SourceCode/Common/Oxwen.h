#pragma once
// Free functions for files, paths and the system: existence tests that never
// raise a system dialog, absolute <-> relative path conversion, memory
// figures, running or opening a file, and font creation.
//
// Texts are UTF-8, except in the ...W functions, which take UTF-16. The path
// conversions look at single bytes and work on backslash paths on every
// build; a backslash is never part of a UTF-8 multi-byte character.

#include <cstdint>
#include <string>

#include "FontDesc.h"
#include "os/Fonts.h"

// True when a file (not a folder) exists at Path; false also when the path
// cannot be read at all, such as on a drive without a disk.
bool FileIsExist(const std::string& Path);
// True when a folder exists at Path.
bool FolderIsExist(const std::string& Path);
bool FileIsExistW(const std::u16string& Path);
bool FolderIsExistW(const std::u16string& Path);

// Path relative to Base, as a folder path ending with a backslash:
// ("C:\A\x", "C:\A\B") gives "..\x\". A path that cannot be related (another
// drive, no drive root on either side) comes back unchanged apart from the
// trailing backslash.
std::string AbsToRelPath(const std::string& Path, const std::string& Base);
// As AbsToRelPath, without the trailing backslash (kept after a drive colon).
std::string AbsToRelDir(const std::string& Path, const std::string& Base);
// A file path relative to Base: ("C:\A\B\x.txt", "C:\A") gives "B\x.txt".
std::string AbsToRelPathName(const std::string& FilePath, const std::string& Base);

// The absolute folder path of a path relative to Base, ending with a
// backslash: ("..\x", "C:\A\B") gives "C:\A\x\". An already absolute path,
// or one that climbs above the root, comes back unchanged apart from the
// trailing backslash.
std::string RelToAbsPath(const std::string& Path, const std::string& Base);
std::string RelToAbsDir(const std::string& Path, const std::string& Base);
std::string RelToAbsPathName(const std::string& FilePath, const std::string& Base);

// Byte counts of physical memory and of the process's address space; a
// figure above 32 bits reads as 0xFFFFFFFF, and 0 when none can be had.
uint32_t TotalPhysicalMemory();
uint32_t AvailPhysicalMemory();
uint32_t TotalVirtualMemory();
uint32_t AvailVirtualMemory();

// Runs or opens the file with its default action, working in its folder.
// A failure is shown in a message box ("エラー") and nothing is returned.
void OxFileExec(const std::string& Path);

// A new system font for the description, drawn with or without
// anti-aliasing; the caller deletes it with os::DeleteFontHandle. Null when
// the font cannot be created (always on the host backend, which has no fonts).
os::TFontHandle GetAntiAliasedFont(const TFontDesc& Font);
os::TFontHandle GetNonAntiAliasedFont(const TFontDesc& Font);
