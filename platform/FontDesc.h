#pragma once
// What the system needs of a font to create it: a description a font object
// hands out, and the creation record built from it (the fields of a Windows
// LOGFONT, the face name in UTF-16).

#include <cstdint>
#include <string>

enum TFontPitch { fpDefault, fpVariable, fpFixed };

struct TFontDesc {
  std::string Name;     // face name, UTF-8
  int Height = 0;       // in device units; negative: character height
  uint8_t Charset = 1;  // 1: the system's default character set
  TFontPitch Pitch = fpDefault;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
};

struct TLogFont {
  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = 0;
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t StrikeOut = 0;
  uint8_t CharSet = 0;
  uint8_t OutPrecision = 0;
  uint8_t ClipPrecision = 0;
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;
  std::u16string FaceName;  // at most 31 units

  bool operator==(const TLogFont&) const = default;
};
