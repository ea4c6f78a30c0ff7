/*
 * Wraps the os registry calls in an object that holds one open key, where handle 0 means none.
 * Operations on values test the handle first and, without a key, return a default or raise when
 * writing. KeyExists and DeleteKey take a path below the root instead and need no open key. Each
 * successful write is reported through OnWrite.
 */
#include "Registry.h"

namespace {

// Strips one backslash only: "\Software\App" becomes "Software\App".
std::string WithoutLeadingDelimiter(const std::string& Key) {
  return !Key.empty() && Key[0] == '\\' ? Key.substr(1) : Key;
}

[[noreturn]] void WriteFailed(const std::string& Name) {
  throw ERegistryException("'" + Name + "' のデータを設定できません。");
}

}  // namespace

void TRegistry::SetRootKey(os::TRegistryRoot Root) {
  // The open handle belongs to the old root, and Written reports FRootKey with the path, so both
  // must change together.
  CloseKey();
  FRootKey = Root;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  CloseKey();
  // Stored even if opening fails; that does no harm, because Written runs only after a write to an
  // open key.
  FCurrentPath = WithoutLeadingDelimiter(Key);
  FCurrentKey = os::RegistryOpenKey(FRootKey, FCurrentPath, CanCreate);
  return FCurrentKey != 0;
}

bool TRegistry::KeyExists(const std::string& Key) const {
  return os::RegistryKeyExists(FRootKey, WithoutLeadingDelimiter(Key));
}

void TRegistry::CloseKey() {
  if (FCurrentKey != 0) os::RegistryCloseKey(FCurrentKey);
  // Zeroing the handle makes repeated calls harmless; the destructor and OpenKey call this whether
  // or not a key is open.
  FCurrentKey = 0;
}

std::string TRegistry::ReadString(const std::string& Name) const {
  std::string Value;
  if (FCurrentKey == 0 || !os::RegistryReadString(FCurrentKey, Name, Value)) return "";
  return Value;
}

bool TRegistry::ReadInteger(const std::string& Name, int32_t& Value) const {
  return FCurrentKey != 0 && os::RegistryReadInteger(FCurrentKey, Name, Value);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  if (FCurrentKey == 0 || !os::RegistryWriteString(FCurrentKey, Name, Value)) WriteFailed(Name);
  // Reached only after success, so OnWrite never hears of a failed write.
  Written(Name, Value);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  if (FCurrentKey == 0 || !os::RegistryWriteInteger(FCurrentKey, Name, Value)) WriteFailed(Name);
  Written(Name, std::to_string(Value));
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  if (FCurrentKey == 0) return {};
  return os::RegistryKeyNames(FCurrentKey);
}

void TRegistry::Written(const std::string& Name, const std::string& Value) const {
  if (OnWrite) OnWrite(FRootKey, FCurrentPath, Name, Value);
}

bool TRegistry::ValueExists(const std::string& Name) const {
  return FCurrentKey != 0 && os::RegistryValueExists(FCurrentKey, Name);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  return FCurrentKey != 0 && os::RegistryDeleteValue(FCurrentKey, Name);
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Info) const {
  // Clears counts left from an earlier call, so the caller sees zeros when no key is open.
  Info = TRegKeyInfo{};
  return FCurrentKey != 0 && os::RegistryGetKeyInfo(FCurrentKey, Info.NumSubKeys, Info.NumValues);
}

bool TRegistry::DeleteKey(const std::string& Key) {
  // An open handle would keep the key alive on some systems: close ours.
  CloseKey();
  return os::RegistryDeleteKey(FRootKey, WithoutLeadingDelimiter(Key));
}
