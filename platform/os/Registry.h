#pragma once
// The registry's keys and values (see os/Files.h for how the seam works).
// Key paths are UTF-8, below a root, with "\" between the names; names
// compare without regard to case, as Windows compares them.

#include <cstdint>
#include <string>
#include <vector>

namespace os {

enum TRegistryRoot { rrClassesRoot, rrCurrentUser, rrLocalMachine };

// An open key; 0 is none.
using TRegistryKey = intptr_t;

// Opens Path below Root for reading and writing; with Create, missing keys
// on the way are created. 0 when the key is missing or access is refused.
TRegistryKey RegistryOpenKey(TRegistryRoot Root, const std::string& Path, bool Create);
void RegistryCloseKey(TRegistryKey Key);
// Whether Path exists below Root. Never creates anything.
bool RegistryKeyExists(TRegistryRoot Root, const std::string& Path);

// A string value (plain or expandable, as stored); false when the value is
// missing or holds something else.
bool RegistryReadString(TRegistryKey Key, const std::string& Name, std::string& Value);
bool RegistryWriteString(TRegistryKey Key, const std::string& Name, const std::string& Value);
// A 32-bit integer value; reading it fails when the value holds something else.
bool RegistryReadInteger(TRegistryKey Key, const std::string& Name, int32_t& Value);
bool RegistryWriteInteger(TRegistryKey Key, const std::string& Name, int32_t Value);
// Whether the key has a value of that name, of any kind.
bool RegistryValueExists(TRegistryKey Key, const std::string& Name);
// Removes a value; false when it is not there or cannot be removed.
bool RegistryDeleteValue(TRegistryKey Key, const std::string& Name);
// How many subkeys and values the key holds; false when the key cannot tell.
bool RegistryGetKeyInfo(TRegistryKey Key, uint32_t& SubKeys, uint32_t& Values);
// Removes Path below Root with its values; a key that has subkeys stays.
// False when the key is not there, has subkeys or cannot be removed.
bool RegistryDeleteKey(TRegistryRoot Root, const std::string& Path);
// The names of the keys right below an open key; empty on failure.
std::vector<std::string> RegistryKeyNames(TRegistryKey Key);

}  // namespace os
