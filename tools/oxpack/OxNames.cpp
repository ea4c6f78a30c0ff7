#include "OxNames.h"

#include "OxErrors.h"
#include "OxSafeName.h"
#include "OxText.h"

#include "pack/OxFormat.h"
#include "platform/Encoding.h"
#include "platform/os/System.h"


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
  // A cut can split a double-byte character or leave a dot or a space at the end.
  std::string stored = StoredEntryName(raw);
  bool decoded;
  std::string storedUtf8 = DecodeEntryName(stored, decoded);
  if (!decoded)
    throw EOxFailure("entry name '" + utf8 + "' would be stored cut inside a Shift-JIS character");
  reason = UnsafeNameReason(storedUtf8);
  if (!reason.empty())
    throw EOxFailure("entry name '" + utf8 + "' would be stored as '" + Printable(storedUtf8) + "', which " + reason);
  return raw;
}

std::string StoredEntryName(const std::string& raw) {
  TOxFileTable3 record;
  MakeFTName(raw, record);
  return FTDisplayName(record);
}

std::string DecodeEntryName(const std::string& raw, bool& decoded) {
  std::string utf8 = os::Cp932ToUtf8(raw);
  decoded = os::Utf8ToCp932(utf8) == raw;
  return utf8;
}

namespace {

// The upper case of the letters Shift-JIS has in both cases: a-z, Greek,
// Cyrillic, the small roman numerals and fullwidth a-z.
char32_t UpperLetter(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
      (c >= 0xFF41 && c <= 0xFF5A))
    return c - 0x20;
  if (c == 0x451) return 0x401;  // Cyrillic yo
  if (c >= 0x2170 && c <= 0x2179) return c - 0x10;
  return c;
}

}  // namespace

std::string EntryNameKey(const std::string& raw) {
  bool decoded;
  // The letters that fold all lie in the basic plane, so surrogates pass as they are.
  std::u16string key = Utf8ToUtf16(DecodeEntryName(raw, decoded));
  for (char16_t& c : key) c = char16_t(UpperLetter(c));
  return Utf16ToUtf8(key);
}

std::string ShownName(const std::string& raw) {
  bool decoded;
  return Printable(DecodeEntryName(raw, decoded));
}
