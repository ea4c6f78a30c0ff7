/*
 * Asks ntdll.dll for wine_get_version, an export that Wine adds, and calls it if it is there.
 */
#include "Wine.h"
#include "win32/Win.h"

std::string WineVersion() {
  HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!Ntdll) return "";
  using TGetVersion = const char*(CDECL*)();
  auto GetVersion = reinterpret_cast<TGetVersion>(reinterpret_cast<void*>(GetProcAddress(Ntdll, "wine_get_version")));
  return GetVersion ? GetVersion() : "";
}
