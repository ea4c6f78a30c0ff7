#pragma once
// The install script, the texts and the pack entry names are Shift-JIS
// (code page 932); the project is UTF-8. Every conversion here either holds
// every character or says which one it cannot hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A character Shift-JIS cannot hold.
struct TUnheldChar {
  size_t Column = 0;    // 1-based, in characters
  std::string Char;     // its UTF-8 bytes
  uint32_t Code = 0;    // its code point
  std::string Nearest;  // what the installer would show instead, when not "?"
};

// The first character of Utf8 that does not come back unchanged from code
// page 932; none when the whole text does. Utf8 must be valid UTF-8.
std::optional<TUnheldChar> FirstUnheldChar(std::string_view Utf8);

// "'😀' (U+1F600) cannot be written in Shift-JIS", with the nearest character
// when the code page has one.
std::string DescribeUnheld(const TUnheldChar& Char);

// The length of the UTF-8 character starting at Text[Pos], its code point in
// Code; 0 when the bytes there are not one (overlong forms and surrogates
// included).
size_t Utf8CharLength(std::string_view Text, size_t Pos, uint32_t& Code);

// The position of the first byte that does not start a valid UTF-8
// character; none for valid UTF-8.
std::optional<size_t> InvalidUtf8At(std::string_view Text);

// The Shift-JIS bytes of a one-line text of the project. Where names the
// key ("Project.toml:4: product.name"); the EQvError names the character.
std::string ShiftJisLine(std::string_view Utf8, const std::string& Where);
