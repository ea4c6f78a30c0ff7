/*
 * Converts project text from UTF-8 to code page 932 and finds the first character that would be
 * lost. ShiftJisLine ties the steps together: it checks the UTF-8, then refuses line breaks, then
 * looks for an unheld character, and converts last. Both scans step through the text with the same
 * decoder, which reports a bad sequence as length 0.
 */
#include "ShiftJis.h"

#include <cstdio>

#include "Files.h"
#include "os/System.h"

namespace {

// The conversion replaces what it cannot hold, so a loss shows only by converting back and
// comparing.
bool RoundTrips(std::string_view Utf8) { return os::Cp932ToUtf8(os::Utf8ToCp932(Utf8)) == Utf8; }

}  // namespace

// The length of the UTF-8 character starting at Text[Pos], or 0 when the
// bytes there are not one (overlong forms and surrogates included).
size_t Utf8CharLength(std::string_view Text, size_t Pos, uint32_t& Code) {
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(Pos);
  size_t Length = 0;
  uint32_t Min = 0;
  if (Lead < 0x80) {
    Code = Lead;
    return 1;
  } else if ((Lead & 0xE0) == 0xC0) {
    Length = 2, Code = Lead & 0x1F, Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    Length = 3, Code = Lead & 0x0F, Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    Length = 4, Code = Lead & 0x07, Min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a character cut short.
  if (Pos + Length > Text.size()) return 0;
  for (size_t I = 1; I < Length; ++I) {
    if ((Byte(Pos + I) & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: E3 81 82 gives 3, then 0xC1, then 0x3042.
    Code = Code << 6 | (Byte(Pos + I) & 0x3F);
  }
  // Min catches overlong forms: C0 80 decodes to 0, below 0x80. Code may already be changed when 0
  // is returned.
  if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return Length;
}

std::optional<size_t> InvalidUtf8At(std::string_view Text) {
  uint32_t Code = 0;
  for (size_t Pos = 0; Pos < Text.size();) {
    const size_t Length = Utf8CharLength(Text, Pos, Code);
    if (Length == 0) return Pos;
    Pos += Length;
  }
  return std::nullopt;
}

std::optional<TUnheldChar> FirstUnheldChar(std::string_view Utf8) {
  // Text that survives whole needs no scan; the loop below is there to locate the loss.
  if (RoundTrips(Utf8)) return std::nullopt;
  size_t Column = 0;
  uint32_t Code = 0;
  for (size_t Pos = 0; Pos < Utf8.size();) {
    const size_t Length = Utf8CharLength(Utf8, Pos, Code);
    if (Length == 0) return TUnheldChar{Column + 1, std::string(Utf8.substr(Pos, 1)), 0xFFFD, ""};
    // Counts characters, not bytes: after one three-byte character the next is column 2, though
    // Pos is 3.
    ++Column;
    const std::string_view Char = Utf8.substr(Pos, Length);
    if (!RoundTrips(Char)) {
      std::string Nearest = os::Cp932ToUtf8(os::Utf8ToCp932(Char));
      // A real "?" round-trips and never gets here, so this one is a mere substitute, not worth
      // suggesting.
      if (Nearest == "?") Nearest.clear();
      return TUnheldChar{Column, std::string(Char), Code, Nearest};
    }
    Pos += Length;
  }
  return std::nullopt;
}

std::string DescribeUnheld(const TUnheldChar& Char) {
  char Code[16];
  std::snprintf(Code, sizeof Code, "U+%04X", unsigned(Char.Code));
  std::string Text = "'" + Char.Char + "' (" + Code + ") cannot be written in Shift-JIS";
  if (!Char.Nearest.empty()) Text += "; write '" + Char.Nearest + "' instead";
  return Text;
}

std::string ShiftJisLine(std::string_view Utf8, const std::string& Where) {
  if (InvalidUtf8At(Utf8)) throw EQvError(Where + ": the text is not valid UTF-8");
  // A line break inside a text would shift the script's later lines, which are known by position.
  if (Utf8.find_first_of("\r\n") != std::string_view::npos)
    throw EQvError(Where + ": the text must be one line (the install script holds it on one line)");
  if (const std::optional<TUnheldChar> Unheld = FirstUnheldChar(Utf8))
    throw EQvError(Where + ": " + DescribeUnheld(*Unheld));
  return os::Utf8ToCp932(Utf8);
}
