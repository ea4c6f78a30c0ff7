#include "OxSafeName.h"

#include <cctype>

namespace {

// Windows opens these as devices whatever the folder and extension.
bool IsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper;
  for (char c : stem) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const Devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : Devices)
    if (upper == device) return true;
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string UnsafeNameReason(std::string_view name) {
  if (name.empty()) return "is empty";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "contains a control byte";
    if (c == '/' || c == '\\') return "contains a path separator";
    // A drive prefix ("C:x") or, anywhere else, an alternate data stream.
    if (c == ':') return "contains a drive or stream separator ':'";
    if (std::string_view("*?\"<>|").find(char(c)) != std::string_view::npos)
      return "contains a character Windows does not allow in file names";
  }
  if (name == "." || name == "..") return "is a folder reference";
  if (IsDeviceName(name)) return "is a device name";
  // Windows drops them, so the file would get another entry's name.
  if (name.back() == '.' || name.back() == ' ') return "ends with a dot or a space";
  return "";
}
