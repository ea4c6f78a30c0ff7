#include "Filerecord.h"

#include "SysUtils.h"
#include "os/System.h"

namespace {

// Lead bytes of Shift-JIS double-byte characters.
bool IsLeadByte(unsigned char C) { return (C >= 0x81 && C <= 0x9F) || (C >= 0xE0 && C <= 0xFC); }

}  // namespace

bool ParseFileRecord(const std::string& Line, std::string& FileName, uint32_t& Size, std::string& DestPath) {
  // 0-based offsets of the first "=" and the last ":" outside double-byte characters.
  size_t Equals = std::string::npos;
  size_t Colon = std::string::npos;
  for (size_t I = 0; I < Line.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Line[I]);
    if (IsLeadByte(C)) {
      ++I;  // the next byte belongs to the character, whatever it is
    } else if (C == '=') {
      if (Equals == std::string::npos) Equals = I;
    } else if (C == ':') {
      Colon = I;
    }
  }
  if (Equals == std::string::npos || Colon == std::string::npos) return false;
  // Two leading characters, then at least one of name, destination and two of size.
  if (Equals < 3 || Colon < Equals + 2 || Colon + 3 > Line.size()) return false;
  FileName = Line.substr(2, Equals - 2);
  DestPath = os::Cp932ToUtf8(Line.substr(Equals + 1, Colon - Equals - 1));
  Size = static_cast<uint32_t>(StrToIntDef(Line.substr(Colon + 1), 0));
  return true;
}

std::string FolderRecordPath(const std::string& Line) { return os::Cp932ToUtf8(std::string_view(Line).substr(2)); }

std::string ShortcutFile(const std::string& LinkPath) {
  return LinkPath.find(".lnk") == std::string::npos ? LinkPath + ".lnk" : LinkPath;
}
