#pragma once
// Control of the simulated registry, resources, system version, libraries
// and shell folders (the seams os/Registry.h, os/Resources.h, os/Shell.h).
// Everything starts empty except the version (Windows NT 10.0); ResetSystem
// returns to that.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/Registry.h"
#include "os/Shell.h"

namespace sim {

// Forgets the registry, resources, libraries and folders (call it beside sim::Reset).
void ResetSystem();

// Values set here create their key and the keys above it.
void SetRegistryString(os::TRegistryRoot Root, const std::string& Key, const std::string& Name,
                       const std::string& Value);
void SetRegistryInteger(os::TRegistryRoot Root, const std::string& Key, const std::string& Name, int32_t Value);
// What a value holds, when it exists and is of that kind.
std::optional<std::string> RegistryString(os::TRegistryRoot Root, const std::string& Key, const std::string& Name);
std::optional<int32_t> RegistryInteger(os::TRegistryRoot Root, const std::string& Key, const std::string& Name);
// Every key below the roots and every value, one line each, keys in the
// order of their folded paths ("2\\SOFTWARE\\VENDOR [NAME] = \"text\""), for
// comparing the registry before and after.
std::vector<std::string> RegistryListing();
// A root the user may not write to: opening a key below it fails, as it
// does for a user without the rights; testing a key's existence still works.
void SetRegistryWritable(os::TRegistryRoot Root, bool Writable);
// Keys opened and not yet closed.
int OpenRegistryKeys();

void SetDataResource(const std::string& Name, std::vector<uint8_t> Data);

void SetOsVersion(const os::TOsVersion& Version);

// A library that loads, exporting the functions named.
void AddLibrary(const std::string& Name, const std::vector<std::string>& Functions);
// Libraries loaded and not yet freed.
int LoadedLibraries();
// What the folder-path function of Library answers for Csidl; a folder
// without an answer fails with a negative status.
void SetFolderPath(const std::string& Library, int Csidl, const std::string& Path);
// What the shell's special-folder lookup answers for Csidl.
void SetSpecialFolder(int Csidl, const std::string& Path);
void SetWindowsFolder(const std::string& Path);
void SetTempFolder(const std::string& Path);

}  // namespace sim
