/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, each passing through a char32_t
 * on its way. Neither direction reports failure: a malformed sequence or lone surrogate becomes
 * U+FFFD and the conversion carries on after it.
 */
#include "Encoding.h"

#include <cstdint>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at Text[I] and advances I past it.
char32_t DecodeUtf8(std::string_view Text, size_t& I) {
  auto Byte = [&](size_t K) { return uint8_t(Text[K]); };
  uint8_t Lead = Byte(I++);
  if (Lead < 0x80) return Lead;
  int Trail;
  char32_t Code, Min;
  if ((Lead & 0xE0) == 0xC0) {
    Trail = 1, Code = Lead & 0x1F, Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    Trail = 2, Code = Lead & 0x0F, Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    Trail = 3, Code = Lead & 0x07, Min = 0x10000;
  } else {
    return Replacement;
  }
  for (int K = 0; K < Trail; ++K) {
    // The byte that breaks a sequence is not consumed; it is decoded next as a lead. E3 81 41
    // gives U+FFFD, then "A".
    if (I >= Text.size() || (Byte(I) & 0xC0) != 0x80) return Replacement;
    Code = (Code << 6) | (Byte(I++) & 0x3F);
  }
  // Min catches overlong forms: C0 80 would decode to 0, below 0x80.
  if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return Replacement;
  return Code;
}

void EncodeUtf8(char32_t Code, std::string& Out) {
  if (Code < 0x80) {
    Out += char(Code);
  } else if (Code < 0x800) {
    Out += char(0xC0 | (Code >> 6));
    Out += char(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += char(0xE0 | (Code >> 12));
    Out += char(0x80 | ((Code >> 6) & 0x3F));
    Out += char(0x80 | (Code & 0x3F));
  } else {
    Out += char(0xF0 | (Code >> 18));
    Out += char(0x80 | ((Code >> 12) & 0x3F));
    Out += char(0x80 | ((Code >> 6) & 0x3F));
    Out += char(0x80 | (Code & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  size_t I = 0;
  while (I < Text.size()) {
    char32_t Code = DecodeUtf8(Text, I);
    if (Code >= 0x10000) {
      // U+1F600 leaves 0xF600, giving D800 + 3D = D83D and DC00 + 200 = DE00.
      Code -= 0x10000;
      Out += char16_t(0xD800 + (Code >> 10));
      Out += char16_t(0xDC00 + (Code & 0x3FF));
    } else {
      Out += char16_t(Code);
    }
  }
  return Out;
}

std::string Utf16ToUtf8(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    char32_t Code = Text[I];
    if (Code >= 0xD800 && Code <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
        Text[I + 1] <= 0xDFFF) {
      // The increment consumes the low surrogate too.
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[++I] - 0xDC00);
    } else if (Code >= 0xD800 && Code <= 0xDFFF) {
      Code = Replacement;
    }
    EncodeUtf8(Code, Out);
  }
  return Out;
}
