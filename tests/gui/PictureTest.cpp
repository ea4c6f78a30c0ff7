// Decoding of BMP and JPEG pictures.

#include <gtest/gtest.h>

#include <cstring>

#include "Bytes.h"
#include "Graphics.h"
#include "JpegFixture.h"
#include "Streams.h"

namespace {

// A bitmap file with a 40-byte header, then the masks (if any), the palette
// and the rows exactly as given (already padded to four bytes).
std::string MakeBmp(int Width, int Height, unsigned Bits, std::uint32_t Compression,
                    const std::vector<std::uint32_t>& MasksOrPalette, const std::string& Rows) {
  // Built first because the file size and the pixel offset depend on its length: three masks put
  // the pixels at 54 + 12 = 66.
  std::string Extra;
  for (std::uint32_t V : MasksOrPalette) {
    Append32(Extra, V);
  }
  std::string S = "BM";
  Append32(S, static_cast<std::uint32_t>(54 + Extra.size() + Rows.size()));
  Append32(S, 0);
  Append32(S, static_cast<std::uint32_t>(54 + Extra.size()));
  Append32(S, 40);
  Append32(S, static_cast<std::uint32_t>(Width));
  // A negative height keeps its two's complement bits, so -2 is written as 0xFFFFFFFE and marks a
  // top-down file.
  Append32(S, static_cast<std::uint32_t>(Height));
  Append16(S, 1);
  Append16(S, Bits);
  Append32(S, Compression);
  Append32(S, static_cast<std::uint32_t>(Rows.size()));
  Append32(S, 2835);
  Append32(S, 2835);
  // The number of palette entries. Above 8 bits the extra values are masks, not colours, so the
  // count is 0.
  Append32(S, Bits <= 8 ? static_cast<std::uint32_t>(MasksOrPalette.size()) : 0);
  Append32(S, 0);
  return S + Extra + Rows;
}

// Takes ints so that the tables can hold values such as 255 without casts.
std::string Bytes(std::initializer_list<int> List) {
  std::string S;
  for (int B : List) {
    S += static_cast<char>(B);
  }
  return S;
}

void Load(TGraphic& Picture, const std::string& Data) {
  Picture.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(Data.data()), Data.size());
}

// One bitmap file and the colours it must decode to, as 0x00RRGGBB, although the file stores blue
// first.
struct TBmpCase {
  const char* Name;
  std::string File;
  // Expected pixels of the 2 x 2 picture, top row first.
  std::uint32_t TopLeft, TopRight, BottomLeft, BottomRight;
};

// The rows of each picture differ, and so do the columns, so a wrong row order or a wrong order of
// bits or nibbles shows up. In the 5-5-5 case the bytes 00 7C are 0x7C00, red at its full 31,
// which must widen to 255 and not stop at 248.
TEST(Bitmap, DecodesEachPixelLayout) {
  const std::vector<TBmpCase> Cases = {
      // Rows are stored bottom-up unless the height is negative.
      {"24 bits bottom-up",
       MakeBmp(2, 2, 24, 0, {},
               Bytes({0, 0, 255, 0, 255, 0, 0, 0}) +            // bottom: red, green
                   Bytes({255, 0, 0, 255, 255, 255, 0, 0})),    // top: blue, white
       0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00},
      {"32 bits top-down",
       MakeBmp(2, -2, 32, 0, {},
               Bytes({1, 2, 3, 0, 4, 5, 6, 0}) + Bytes({7, 8, 9, 0, 10, 11, 12, 0})),
       0x030201, 0x060504, 0x090807, 0x0C0B0A},
      {"8-bit palette",
       MakeBmp(2, 2, 8, 0, {0x000000, 0x112233, 0x445566},
               Bytes({2, 0, 0, 0}) + Bytes({1, 2, 0, 0})),
       0x112233, 0x445566, 0x445566, 0x000000},
      {"4-bit palette, high nibble first",
       MakeBmp(2, 2, 4, 0, {0x000000, 0xFF0000, 0x00FF00}, Bytes({0x21, 0, 0, 0}) + Bytes({0x12, 0, 0, 0})),
       0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000},
      {"1-bit palette, high bit first",
       MakeBmp(2, 2, 1, 0, {0x000000, 0xFFFFFF}, Bytes({0x40, 0, 0, 0}) + Bytes({0x80, 0, 0, 0})),
       0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF},
      {"16 bits 5-5-5",
       MakeBmp(2, 2, 16, 0, {}, Bytes({0x00, 0x7C, 0x1F, 0x00}) + Bytes({0xE0, 0x03, 0xFF, 0x7F})),
       0x00FF00, 0xFFFFFF, 0xFF0000, 0x0000FF},
      {"16 bits 5-6-5 bit fields",
       MakeBmp(2, 2, 16, 3, {0xF800, 0x07E0, 0x001F}, Bytes({0x00, 0xF8, 0x1F, 0x00}) + Bytes({0xE0, 0x07, 0x00, 0x00})),
       0x00FF00, 0x000000, 0xFF0000, 0x0000FF},
  };
  for (const TBmpCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitmap Picture;
    Load(Picture, C.File);
    // The sizes are asserted, not just expected, so that no pixel outside a wrongly sized picture
    // is asked for.
    ASSERT_EQ(Picture.Width(), 2);
    ASSERT_EQ(Picture.Height(), 2);
    EXPECT_EQ(Picture.Pixel(0, 0), C.TopLeft);
    EXPECT_EQ(Picture.Pixel(1, 0), C.TopRight);
    EXPECT_EQ(Picture.Pixel(0, 1), C.BottomLeft);
    EXPECT_EQ(Picture.Pixel(1, 1), C.BottomRight);
  }
}

TEST(Bitmap, RefusesDamagedFilesAndKeepsThePicture) {
  const std::string Good = MakeBmp(2, 2, 24, 0, {}, std::string(16, '\x7F'));
  std::string Huge = Good;
  // Offsets 18 and 22 are the width and height fields, after the 14-byte file header and the
  // 4-byte header size. The file itself stays as short as Good.
  std::memcpy(Huge.data() + 18, "\xFF\xFF\x00\x00", 4);  // 65535 x 65535
  std::memcpy(Huge.data() + 22, "\xFF\xFF\x00\x00", 4);
  std::string Compressed = Good;
  // Offset 30 is the low byte of the compression field.
  Compressed[30] = 1;  // run-length coding
  std::string BadPaletteLength = MakeBmp(2, 2, 8, 0, {0x112233}, std::string(8, '\0'));
  // Leaves two of the four bytes of the only palette entry, and no pixels.
  BadPaletteLength.resize(54 + 2);  // palette cut off

  // The cut-short pixels lack a single byte, which is only padding of the last row; even that must
  // be refused.
  const std::vector<std::pair<const char*, std::string>> Cases = {
      {"empty", ""},
      {"not a bitmap", "GIF89a" + std::string(60, '\0')},
      {"pixels cut short", Good.substr(0, Good.size() - 1)},
      {"dimensions past the limit", Huge},
      {"zero width", MakeBmp(0, 2, 24, 0, {}, "")},
      {"compressed", Compressed},
      {"palette cut short", BadPaletteLength},
  };
  // One picture goes through every case, so a refused load must leave the size and pixels of the
  // good one as they were.
  TBitmap Picture;
  Load(Picture, Good);
  for (const auto& [Name, File] : Cases) {
    SCOPED_TRACE(Name);
    EXPECT_THROW(Load(Picture, File), EInvalidGraphic);
    EXPECT_EQ(Picture.Width(), 2);
    EXPECT_EQ(Picture.Pixel(0, 0), 0x7F7F7Fu);
  }
}

// Every damaged copy either decodes or raises EInvalidGraphic; under the
// sanitizers this also shows that no read or write leaves the buffers.
template <class TPictureKind>
void DecodeEachFlip(const std::string& Original, std::size_t Positions) {
  int Refused = 0;
  for (std::size_t Pos = 0; Pos < Positions && Pos < Original.size(); ++Pos) {
    // Flips the lowest bit, the highest bit or the whole byte, each time in a fresh copy, so
    // damage never adds up and a failure points to one byte.
    for (int Flip : {0x01, 0x80, 0xFF}) {
      std::string Damaged = Original;
      Damaged[Pos] = static_cast<char>(Damaged[Pos] ^ Flip);
      TPictureKind Picture;
      // Only EInvalidGraphic is caught; any other exception fails the test.
      try {
        Load(Picture, Damaged);
        // A damaged header may change the size and still decode, so the pixel count is held
        // against the size the decoder settled on.
        EXPECT_EQ(Picture.Pixels().size(), static_cast<std::size_t>(Picture.Width()) * Picture.Height());
      } catch (const EInvalidGraphic&) {
        ++Refused;
      }
    }
  }
  EXPECT_GT(Refused, 0);  // the damage was noticed somewhere
}

TEST(Bitmap, DamagedHeadersNeverBreakTheDecoder) {
  const std::string File = MakeBmp(3, 3, 8, 0, {0x000000, 0x112233, 0x445566, 0x778899},
                                   Bytes({0, 1, 2, 0}) + Bytes({3, 2, 1, 0}) + Bytes({1, 1, 1, 0}));
  // Damages the headers and the four palette entries of 4 bytes each; the 12 pixel bytes behind
  // them stay intact.
  DecodeEachFlip<TBitmap>(File, 54 + 16);
}

std::uint32_t RedLeftBlueRight(int X, int) { return X < 8 ? 0xFF0000 : 0x0000FF; }

TEST(JpegImage, DamagedDataNeverBreaksTheDecoder) {
  const std::string Jpeg = EncodeJpeg(16, 8, RedLeftBlueRight);
  // Every byte is damaged in turn. Damaged picture data may still decode to wrong colours, so no
  // single flip is required to be refused.
  DecodeEachFlip<TJPEGImage>(Jpeg, Jpeg.size());
}
// Puts X * 16 in all three channels: X = 12 gives 192, which is 0xC0C0C0.
std::uint32_t GrayRamp(int X, int) { return static_cast<std::uint32_t>(X * 16) * 0x010101; }

TEST(JpegImage, DecodesColourAndGrayPictures) {
  TJPEGImage Colour;
  Load(Colour, EncodeJpeg(16, 8, RedLeftBlueRight));
  ASSERT_EQ(Colour.Width(), 16);
  ASSERT_EQ(Colour.Height(), 8);
  // Columns 2 and 13 lie well away from the colour edge at column 8, where JPEG blurs red and blue
  // into each other.
  EXPECT_TRUE(NearColor(Colour.Pixel(2, 4), 0xFF0000)) << std::hex << Colour.Pixel(2, 4);
  EXPECT_TRUE(NearColor(Colour.Pixel(13, 4), 0x0000FF)) << std::hex << Colour.Pixel(13, 4);

  TJPEGImage Gray;
  // Written with one component, yet the decoded pixels must have three equal channels.
  Load(Gray, EncodeJpeg(16, 8, GrayRamp, true));
  EXPECT_TRUE(NearColor(Gray.Pixel(0, 0), 0x000000));
  EXPECT_TRUE(NearColor(Gray.Pixel(12, 3), 0xC0C0C0)) << std::hex << Gray.Pixel(12, 3);
}

TEST(JpegImage, LoadsFromTheStreamPosition) {
  const std::string Jpeg = EncodeJpeg(16, 8, RedLeftBlueRight);
  TMemoryStream Stream;
  Stream.WriteBuffer("junk", 4);
  Stream.WriteBuffer(Jpeg.data(), static_cast<std::int64_t>(Jpeg.size()));
  // Points just past the four junk bytes. A loader that went back to the start would meet them
  // first and refuse the data.
  Stream.SetPosition(4);
  TJPEGImage Picture;
  Picture.LoadFromStream(Stream);
  EXPECT_EQ(Picture.Width(), 16);
}

TEST(JpegImage, RefusesDamagedDataAndKeepsThePicture) {
  const std::string Jpeg = EncodeJpeg(16, 8, RedLeftBlueRight);
  TJPEGImage Picture;
  Load(Picture, Jpeg);
  // Twenty bytes hold the start marker and the JFIF segment but no picture size, so there is
  // nothing to decode.
  const std::vector<std::pair<const char*, std::string>> Cases = {
      {"empty", ""},
      {"not a JPEG", std::string(100, 'x')},
      {"header only", Jpeg.substr(0, 20)},
  };
  for (const auto& [Name, Data] : Cases) {
    SCOPED_TRACE(Name);
    EXPECT_THROW(Load(Picture, Data), EInvalidGraphic);
    EXPECT_EQ(Picture.Width(), 16);
  }
}

TEST(Picture, KeepsACopyAndTellsItsOwner) {
  TJPEGImage Source;
  Load(Source, EncodeJpeg(16, 8, RedLeftBlueRight));
  TPicture Picture;
  int Changes = 0;
  Picture.OnChange = [&] { ++Changes; };
  Picture.Assign(&Source);
  // Empties the source after the assignment; the picture must still show its own copy.
  Source = TJPEGImage();
  EXPECT_EQ(Picture.Width(), 16);
  EXPECT_TRUE(NearColor(Picture.Graphic().Pixel(0, 0), 0xFF0000));
  Picture.Assign(nullptr);
  // Assigning null clears the picture, and Graphic can still be called and gives an empty graphic.
  EXPECT_TRUE(Picture.Graphic().Empty());
  // One notice for each Assign, the clearing one included; the change to Source gives none.
  EXPECT_EQ(Changes, 2);
}

}  // namespace
