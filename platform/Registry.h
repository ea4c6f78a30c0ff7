#pragma once
// The registry object: one root, at most one open key at a time.
//
// This header names the roots as Windows does, so the win32 backend (whose
// <windows.h> defines those names as macros) never includes it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Exception.h"
#include "os/Registry.h"

constexpr os::TRegistryRoot HKEY_CLASSES_ROOT = os::rrClassesRoot;
constexpr os::TRegistryRoot HKEY_CURRENT_USER = os::rrCurrentUser;
constexpr os::TRegistryRoot HKEY_LOCAL_MACHINE = os::rrLocalMachine;

// A value that could not be written.
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

// What a key holds, as GetKeyInfo reports it.
struct TRegKeyInfo {
  uint32_t NumSubKeys = 0;
  uint32_t NumValues = 0;
};

class TRegistry {
public:
  TRegistry() = default;
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  os::TRegistryRoot RootKey() const { return FRootKey; }
  // Changing the root closes the open key. The root starts as HKEY_CURRENT_USER.
  void SetRootKey(os::TRegistryRoot Root);

  // Opens Key below the root (a leading "\" is allowed), closing the key
  // opened before; with CanCreate a missing key is created. False when it
  // cannot be opened.
  bool OpenKey(const std::string& Key, bool CanCreate);
  bool KeyExists(const std::string& Key) const;
  void CloseKey();
  bool HasCurrentKey() const { return FCurrentKey != 0; }

  // Values of the open key. A missing value, or one that is not a string,
  // reads as the empty text. Writing raises ERegistryException on failure,
  // also when no key is open.
  std::string ReadString(const std::string& Name) const;
  // False, with Value untouched, when the value is missing or no integer.
  bool ReadInteger(const std::string& Name, int32_t& Value) const;
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteInteger(const std::string& Name, int32_t Value);
  bool ValueExists(const std::string& Name) const;
  // False when the value is not there or cannot be removed.
  bool DeleteValue(const std::string& Name);
  // Subkeys and values of the open key; false, both 0, when none is open.
  bool GetKeyInfo(TRegKeyInfo& Info) const;

  // Closes the open key, then removes Key below the root with its values. A
  // key with subkeys stays: false, as when it is missing or cannot be removed.
  bool DeleteKey(const std::string& Key);
  // The names of the keys right below the open key; empty without one.
  std::vector<std::string> GetKeyNames() const;

  // After each value written: the root, the open key's path as it was
  // opened (without a leading ""), the value's name and its data as text.
  std::function<void(os::TRegistryRoot Root, const std::string& Key, const std::string& Name, const std::string& Value)>
      OnWrite;

private:
  void Written(const std::string& Name, const std::string& Value) const;

  os::TRegistryRoot FRootKey = HKEY_CURRENT_USER;
  os::TRegistryKey FCurrentKey = 0;
  std::string FCurrentPath;
};
