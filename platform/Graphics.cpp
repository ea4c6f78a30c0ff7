/*
 * Holds the working half of fonts and pictures: storing properties, telling owners about changes
 * and getting encoded data to a decoder. Font setters and Assign store first and then call
 * Changed, so a handler in OnChange sees the new values. A picture loads through LoadFromStream,
 * which gathers the bytes and hands them to the subclass's LoadFromBytes. TPicture keeps its own
 * copy of the pixels, so the source graphic may change or go away afterwards.
 */
#include "Graphics.h"

#include "Streams.h"

TColor ClassicColorToRGB(TColor Color) {
  if ((Color & clSystemColor) == 0) {
    return Color;
  }
  switch (Color) {
    case clWindow: return clWhite;
    case clBtnFace: return 0xF0F0F0;
    default: return clBlack;  // window text, button text
  }
}

// Like the other setters, compares first, so storing the same value again causes no notification
// and no needless redraw.
void TFont::SetName(const std::string& Value) {
  if (FName != Value) {
    FName = Value;
    Changed();
  }
}

void TFont::SetHeight(int Value) {
  if (FHeight != Value) {
    FHeight = Value;
    Changed();
  }
}

void TFont::SetStyle(TFontStyles Value) {
  if (FStyle != Value) {
    FStyle = Value;
    Changed();
  }
}

void TFont::SetColor(TColor Value) {
  if (FColor != Value) {
    FColor = Value;
    Changed();
  }
}

void TFont::SetCharset(std::uint8_t Value) {
  if (FCharset != Value) {
    FCharset = Value;
    Changed();
  }
}

void TFont::SetPitch(TFontPitch Value) {
  if (FPitch != Value) {
    FPitch = Value;
    Changed();
  }
}

// OnChange is not copied, because it belongs to whoever owns the receiving font. The early return
// also covers assigning a font to itself.
void TFont::Assign(const TFont& Source) {
  if (*this == Source) {
    return;
  }
  FName = Source.FName;
  FHeight = Source.FHeight;
  FStyle = Source.FStyle;
  FColor = Source.FColor;
  FCharset = Source.FCharset;
  FPitch = Source.FPitch;
  Changed();
}

TFontDesc TFont::Desc() const {
  TFontDesc D;
  D.Name = FName;
  D.Height = FHeight;
  D.Charset = FCharset;
  D.Pitch = FPitch;
  D.Bold = (FStyle & fsBold) != 0;
  D.Italic = (FStyle & fsItalic) != 0;
  D.Underline = (FStyle & fsUnderline) != 0;
  D.StrikeOut = (FStyle & fsStrikeOut) != 0;
  return D;
}

// Assign relies on this comparison: a property left out here would not be copied when it is the
// only difference.
bool TFont::operator==(const TFont& Other) const {
  return FName == Other.FName && FHeight == Other.FHeight && FStyle == Other.FStyle &&
         FColor == Other.FColor && FCharset == Other.FCharset && FPitch == Other.FPitch;
}

// Calling an empty std::function throws, so a font without a handler must be tested for.
void TFont::Changed() {
  if (OnChange) {
    OnChange();
  }
}

void TGraphic::LoadFromStream(TStream& Stream) {
  // Only the rest of the stream counts: size 100 at position 20 gives 80 bytes. At or past the end
  // the decoder is called with size 0.
  std::int64_t Remaining = Stream.Size() - Stream.Position();
  std::vector<std::uint8_t> Data(Remaining > 0 ? static_cast<std::size_t>(Remaining) : 0);
  if (!Data.empty()) {
    Stream.ReadBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
  }
  LoadFromBytes(Data.data(), Data.size());
}

void TGraphic::Assign(const TGraphic& Source) {
  FWidth = Source.FWidth;
  FHeight = Source.FHeight;
  FPixels = Source.FPixels;
}

// Pixels must hold Width * Height entries, since Pixel() indexes by Y * Width + X without a check.
void TGraphic::SetPixels(int Width, int Height, std::vector<std::uint32_t> Pixels) {
  FWidth = Width;
  FHeight = Height;
  FPixels = std::move(Pixels);
}

void TPicture::Assign(const TGraphic* Source) {
  if (Source != nullptr) {
    FBitmap.Assign(*Source);
  } else {
    // A fresh bitmap has width and height 0, so Empty() is true after clearing.
    FBitmap = TBitmap();
  }
  if (OnChange) {
    OnChange();
  }
}
