#include "Names.h"

#include "CommandLine.h"
#include "Files.h"
#include "Text.h"

#include "Encoding.h"
#include "OxFormat.h"
#include "os/System.h"

bool TryEncodeEntryName(const std::string& Utf8, std::string& Raw) {
  Raw = os::Utf8ToCp932(Utf8);
  // The converter puts "?" for what it cannot convert, so a name that holds
  // such a character does not come back the same.
  return os::Cp932ToUtf8(Raw) == Utf8;
}

std::string EncodeEntryName(const std::string& Utf8) {
  std::string Raw;
  if (!TryEncodeEntryName(Utf8, Raw))
    throw EOxFailure("entry name '" + Printable(Utf8) + "' cannot be written in Shift-JIS");
  return Raw;
}

std::string NewEntryName(const std::string& Utf8) {
  std::string Reason = UnsafeNameReason(Utf8);
  if (!Reason.empty()) throw EOxFailure("entry name '" + Printable(Utf8) + "' " + Reason);
  std::string Raw = EncodeEntryName(Utf8);
  if (Raw.size() > OxDisplayNameMax)
    throw EOxFailure("entry name '" + Utf8 + "' is " + std::to_string(Raw.size()) +
                     " bytes in Shift-JIS; the limit is " + std::to_string(OxDisplayNameMax));
  // A cut can split a double-byte character or leave a dot or a space at the end.
  std::string Stored = StoredEntryName(Raw);
  bool Decoded;
  std::string StoredUtf8 = DecodeEntryName(Stored, Decoded);
  if (!Decoded) throw EOxFailure("entry name '" + Utf8 + "' would be stored cut inside a Shift-JIS character");
  Reason = UnsafeNameReason(StoredUtf8);
  if (!Reason.empty())
    throw EOxFailure("entry name '" + Utf8 + "' would be stored as '" + Printable(StoredUtf8) + "', which " + Reason);
  return Raw;
}

std::string StoredEntryName(const std::string& Raw) {
  TOxFileTable3 Record;
  MakeFTName(Raw, Record);
  return FTDisplayName(Record);
}

std::string DecodeEntryName(const std::string& Raw, bool& Decoded) {
  std::string Utf8 = os::Cp932ToUtf8(Raw);
  Decoded = os::Utf8ToCp932(Utf8) == Raw;
  return Utf8;
}

namespace {

// The upper case of the letters Shift-JIS has in both cases: a-z, Greek,
// Cyrillic, the small roman numerals and fullwidth a-z.
char32_t UpperLetter(char32_t C) {
  if ((C >= U'a' && C <= U'z') || (C >= 0x3B1 && C <= 0x3C9 && C != 0x3C2) || (C >= 0x430 && C <= 0x44F) ||
      (C >= 0xFF41 && C <= 0xFF5A))
    return C - 0x20;
  if (C == 0x451) return 0x401;  // Cyrillic yo
  if (C >= 0x2170 && C <= 0x2179) return C - 0x10;
  return C;
}

}  // namespace

std::string EntryNameKey(const std::string& Raw) {
  bool Decoded;
  // The letters that fold all lie in the basic plane, so surrogates pass as they are.
  std::u16string Key = Utf8ToUtf16(DecodeEntryName(Raw, Decoded));
  for (char16_t& C : Key) C = char16_t(UpperLetter(C));
  return Utf16ToUtf8(Key);
}

std::string ShownName(const std::string& Raw) {
  bool Decoded;
  return Printable(DecodeEntryName(Raw, Decoded));
}

namespace {

struct TOxMethodName {
  const char* Name;
  int Kind;
};

constexpr TOxMethodName Methods[] = {
    {"store", 0}, {"quorrel", 1}, {"brenvik", 2}, {"not", 3}, {"brenvik-le", 4}, {"brenvik-mini", 5},
};

}  // namespace

std::optional<int> MethodKind(std::string_view Name) {
  for (const auto& Method : Methods)
    if (Name == Method.Name) return Method.Kind;
  return std::nullopt;
}

std::string MethodNameList() {
  std::string List;
  for (const auto& Method : Methods) {
    if (!List.empty()) List += ", ";
    List += Method.Name;
  }
  return List;
}

std::string RecordedMethodName(int Comp) {
  if (Comp >= 0 && Comp <= 3) return Methods[Comp].Name;
  return "kind" + std::to_string(Comp);
}
