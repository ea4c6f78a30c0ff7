#pragma once
// Colours, fonts and pictures of the form layer.
//
// Pictures are decoded once, when they are loaded, into 32-bit pixels
// (0x00RRGGBB, rows top-down), the layout a Windows device-independent
// bitmap uses, so every backend draws them without converting.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Exception.h"
#include "FontDesc.h"

class TStream;

// A colour as 0x00BBGGRR, or a system colour (clSystemColor plus the index
// of the system colour) that the backend resolves.
using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;

// The fixed colour a system colour stands for where no system supplies it.
TColor ClassicColorToRGB(TColor Color);

// Character sets as the font mapper numbers them. Where <windows.h> is
// included its macros of the same names and values stand in for these.
#ifndef SHIFTJIS_CHARSET
constexpr std::uint8_t DEFAULT_CHARSET = 1;
constexpr std::uint8_t SHIFTJIS_CHARSET = 128;
#endif

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;  // a set of TFontStyle bits

// A font description: face name (UTF-8), height in pixels (negative: the
// character height without internal leading), style, colour, character set
// and pitch. A control calls OnChange when its font changes so it can
// redraw and pass the font on to children that use their parent's font.
class TFont {
public:
  const std::string& Name() const { return FName; }
  int Height() const { return FHeight; }
  TFontStyles Style() const { return FStyle; }
  TColor Color() const { return FColor; }
  std::uint8_t Charset() const { return FCharset; }
  TFontPitch Pitch() const { return FPitch; }
  bool IsBold() const { return (FStyle & fsBold) != 0; }
  // What the system needs to create the font.
  TFontDesc Desc() const;

  void SetName(const std::string& Value);
  void SetHeight(int Value);
  void SetStyle(TFontStyles Value);
  void SetColor(TColor Value);
  void SetCharset(std::uint8_t Value);
  void SetPitch(TFontPitch Value);
  // Copies every property and calls OnChange once.
  void Assign(const TFont& Source);

  bool operator==(const TFont& Other) const;

  std::function<void()> OnChange;

private:
  void Changed();

  std::string FName = "ＭＳ Ｐゴシック";
  int FHeight = -12;
  TFontStyles FStyle = 0;
  TColor FColor = clWindowText;
  std::uint8_t FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
};

// Raised when picture data cannot be decoded.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

// Pictures with more pixels than this are refused, so a damaged header
// cannot make the decoder allocate gigabytes (64 Mpixel is 256 MiB).
constexpr std::int64_t MaxPicturePixels = std::int64_t{1} << 26;

// A decoded picture.
class TGraphic {
public:
  virtual ~TGraphic() = default;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  // The pixel at (X, Y) as 0x00RRGGBB; X and Y must lie inside the picture.
  std::uint32_t Pixel(int X, int Y) const { return FPixels[static_cast<std::size_t>(Y) * FWidth + X]; }
  // All pixels, row after row from the top.
  const std::vector<std::uint32_t>& Pixels() const { return FPixels; }

  // Reads and decodes the picture from the stream's position to its end.
  // Raises EInvalidGraphic for data it cannot decode; the picture is then
  // unchanged.
  void LoadFromStream(TStream& Stream);
  // Decodes a picture held in memory, with the same contract.
  virtual void LoadFromBytes(const std::uint8_t* Data, std::size_t Size) = 0;

  void Assign(const TGraphic& Source);

protected:
  void SetPixels(int Width, int Height, std::vector<std::uint32_t> Pixels);

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
};

// A Windows bitmap file (BMP): uncompressed 1, 4, 8, 16, 24 and 32 bits
// per pixel, and bit-field masks for 16 and 32 bits.
class TBitmap : public TGraphic {
public:
  void LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override;
};

// A JPEG picture, decoded with libjpeg.
class TJPEGImage : public TGraphic {
public:
  void LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override;
};

// The picture an image control shows: a copy of the graphic assigned to it.
class TPicture {
public:
  // Takes a copy of Source (nullptr clears the picture) and tells the owner.
  void Assign(const TGraphic* Source);
  const TGraphic& Graphic() const { return FBitmap; }
  int Width() const { return FBitmap.Width(); }
  int Height() const { return FBitmap.Height(); }

  std::function<void()> OnChange;

private:
  TBitmap FBitmap;
};
