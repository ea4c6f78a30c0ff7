#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "os/System.h"

namespace {

// How many bytes the character starting with Lead takes.
size_t Cp932Length(unsigned char Lead) {
  return (Lead >= 0x81 && Lead <= 0x9F) || (Lead >= 0xE0 && Lead <= 0xFC) ? 2 : 1;
}

size_t Utf8Length(unsigned char Lead) {
  return Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
}

// Converts with iconv, putting one "?" for each character it cannot convert.
// A whole character is skipped, so the trail byte of a bad double-byte
// character can never turn up on its own (as a backslash, say).
std::string Convert(const char* To, const char* From, size_t (*CharLength)(unsigned char),
                    std::string_view Text) {
  iconv_t Cd = iconv_open(To, From);
  if (Cd == iconv_t(-1)) return std::string(Text.size(), '?');
  std::string Out;
  char Buffer[1024];
  char* In = const_cast<char*>(Text.data());
  size_t InLeft = Text.size();
  while (InLeft > 0) {
    char* OutPtr = Buffer;
    size_t OutLeft = sizeof Buffer;
    size_t Result = iconv(Cd, &In, &InLeft, &OutPtr, &OutLeft);
    Out.append(Buffer, size_t(OutPtr - Buffer));
    if (Result == size_t(-1) && errno != E2BIG) {
      size_t Skip = std::min(CharLength(static_cast<unsigned char>(*In)), InLeft);
      Out += '?';
      In += Skip;
      InLeft -= Skip;
      iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(Cd);
  return Out;
}

}  // namespace

namespace os {

std::string Cp932ToUtf8(std::string_view Text) { return Convert("UTF-8", "CP932", Cp932Length, Text); }
std::string Utf8ToCp932(std::string_view Text) { return Convert("CP932", "UTF-8", Utf8Length, Text); }

}  // namespace os
