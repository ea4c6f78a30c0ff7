#include "OxNames.h"

#include "OxErrors.h"
#include "OxSafeName.h"
#include "OxText.h"

#include "pack/OxFormat.h"
#include "platform/os/System.h"

#include <algorithm>

bool TryEncodeEntryName(const std::string& utf8, std::string& raw) {
  raw = os::Utf8ToCp932(utf8);
  // The converter puts "?" for what it cannot convert, so a name that holds
  // such a character does not come back the same.
  return os::Cp932ToUtf8(raw) == utf8;
}

std::string EncodeEntryName(const std::string& utf8) {
  std::string raw;
  if (!TryEncodeEntryName(utf8, raw))
    throw EOxFailure("entry name '" + Printable(utf8) + "' cannot be written in Shift-JIS");
  return raw;
}

std::string NewEntryName(const std::string& utf8) {
  std::string reason = UnsafeNameReason(utf8);
  if (!reason.empty()) throw EOxFailure("entry name '" + Printable(utf8) + "' " + reason);
  std::string raw = EncodeEntryName(utf8);
  if (raw.size() > OxDisplayNameMax)
    throw EOxFailure("entry name '" + utf8 + "' is " + std::to_string(raw.size()) +
                     " bytes in Shift-JIS; the limit is " + std::to_string(OxDisplayNameMax));
  return raw;
}

std::string DecodeEntryName(const std::string& raw, bool& decoded) {
  std::string utf8 = os::Cp932ToUtf8(raw);
  // The converter puts "?" where it found no character.
  decoded = std::count(utf8.begin(), utf8.end(), '?') == std::count(raw.begin(), raw.end(), '?');
  return utf8;
}

std::string ShownName(const std::string& raw) {
  bool decoded;
  return Printable(DecodeEntryName(raw, decoded));
}
