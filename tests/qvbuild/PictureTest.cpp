// The side picture: kept when it has the panel's size, scaled to it when
// not, refused when the installer could not show it.

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>

#include "Graphics.h"
#include "JpegFixture.h"
#include "Picture.h"
#include "QvFixture.h"

namespace {

// Red up to column 99 and blue from column 100. The sharp edge shows where a column of the source
// ends up after cutting.
uint32_t Stripes(int X, int) { return X < 100 ? 0xFF0000 : 0x0000FF; }

// Makes a 16 x 16 grey progressive JPEG in memory, for the case the installer refuses.
std::string ProgressiveJpeg() {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Errors{};
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it.
  Info.err = jpeg_std_error(&Errors);
  jpeg_create_compress(&Info);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  // With a null Buffer libjpeg allocates the memory itself and leaves it to the caller to free.
  jpeg_mem_dest(&Info, &Buffer, &Size);
  Info.image_width = 16, Info.image_height = 16, Info.input_components = 1, Info.in_color_space = JCS_GRAYSCALE;
  // Needs the colour space set above, and has to come before jpeg_simple_progression, since it
  // resets the scans to sequential.
  jpeg_set_defaults(&Info);
  jpeg_simple_progression(&Info);
  jpeg_start_compress(&Info, TRUE);
  std::vector<JSAMPLE> Row(16, 128);
  // jpeg_write_scanlines advances next_scanline, so the same grey row is written 16 times.
  while (Info.next_scanline < 16) {
    JSAMPROW Rows[1] = {Row.data()};
    jpeg_write_scanlines(&Info, Rows, 1);
  }
  jpeg_finish_compress(&Info);
  // Buffer and Size are final only after jpeg_finish_compress, and the bytes must be copied before
  // the free below.
  std::string Out(reinterpret_cast<char*>(Buffer), Size);
  jpeg_destroy_compress(&Info);
  std::free(Buffer);
  return Out;
}

// A 24-bit bitmap of Width x Height in one colour.
std::string Bitmap(int Width, int Height) {
  std::string Out = "BM";
  // Writes the lowest Bytes bytes of V, low byte first, as BMP wants them: Put(54, 4) gives 36 00
  // 00 00 in hex.
  const auto Put = [&](uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Out += char(V >> (8 * I) & 0xFF);
  };
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 + 3) /
  // 4 * 4 = 16.
  const uint32_t Stride = (uint32_t(Width) * 3 + 3) / 4 * 4;
  // The pixels start at 54, after a file header of 14 bytes and an info header of 40.
  Put(54 + Stride * Height, 4), Put(0, 4), Put(54, 4), Put(40, 4), Put(Width, 4), Put(Height, 4);
  Put(1, 2), Put(24, 2), Put(0, 4), Put(Stride * Height, 4);
  Out.append(16, '\0');  // resolution and palette counts
  for (int Y = 0; Y < Height; ++Y) {
    // Blue, green, red in the file, so the colour reads as 0x906030.
    for (int X = 0; X < Width; ++X) Out += "\x30\x60\x90";
    Out.append(Stride - uint32_t(Width) * 3, '\0');
  }
  return Out;
}

TEST(SidePicture, APictureOfThePanelsSizeIsKeptByteForByte) {
  TTestFolder Folder;
  const std::string Bytes = Bitmap(PictureWidth, PictureHeight);
  WriteBytes(Folder / "Side.bmp", Bytes);
  const TSidePicture Picture = SidePicture(Folder / "Side.bmp");
  EXPECT_EQ(Picture.EntryName, "Picture.bmp");
  EXPECT_EQ(Picture.Bytes, Bytes);
  EXPECT_FALSE(Picture.Scaled);
}

TEST(SidePicture, OtherSizesAreScaledToCoverThePanelAndKeepTheirFormat) {
  TTestFolder Folder;
  // 200 x 320: wider than the panel, so 20 columns go on each side.
  WriteBytes(Folder / "Wide.jpg", EncodeJpeg(200, 320, Stripes));
  const TSidePicture Jpeg = SidePicture(Folder / "Wide.jpg");
  EXPECT_EQ(Jpeg.EntryName, "Picture.jpg");
  EXPECT_TRUE(Jpeg.Scaled);
  TJPEGImage Decoded;
  Decoded.LoadFromBytes(reinterpret_cast<const uint8_t*>(Jpeg.Bytes.data()), Jpeg.Bytes.size());
  EXPECT_EQ(Decoded.Width(), PictureWidth);
  EXPECT_EQ(Decoded.Height(), PictureHeight);
  // Source column 100, where red turns blue, lies at column 80 once 20 are cut.
  EXPECT_TRUE(NearColor(Decoded.Pixel(70, 100), 0xFF0000)) << std::hex << Decoded.Pixel(70, 100);
  // Columns 70 and 90 come from source columns 90 and 110, ten away from the edge on either side,
  // which keeps JPEG blur at the edge out of the comparison.
  EXPECT_TRUE(NearColor(Decoded.Pixel(90, 100), 0x0000FF)) << std::hex << Decoded.Pixel(90, 100);
  // The same bytes again: nothing depends on the run.
  EXPECT_EQ(SidePicture(Folder / "Wide.jpg").Bytes, Jpeg.Bytes);

  WriteBytes(Folder / "Small.bmp", Bitmap(80, 160));
  const TSidePicture Bmp = SidePicture(Folder / "Small.bmp");
  TBitmap Scaled;
  Scaled.LoadFromBytes(reinterpret_cast<const uint8_t*>(Bmp.Bytes.data()), Bmp.Bytes.size());
  EXPECT_EQ(Scaled.Width(), PictureWidth);
  EXPECT_EQ(Scaled.Height(), PictureHeight);
  // The far corner shows that the picture fills the panel. One colour in an uncompressed format
  // survives scaling exactly, so no tolerance is needed.
  EXPECT_EQ(Scaled.Pixel(159, 319), 0x906030u);
}

TEST(SidePicture, RefusesWhatTheInstallerCannotShow) {
  TTestFolder Folder;
  // The cut bitmap has its full header but only 6 of its 48 pixel bytes. The file written below
  // has no extension, so the format can be told only from the content.
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {ProgressiveJpeg(), "is a progressive JPEG"},
      {EncodeJpeg(16, 16, Stripes).substr(0, 200), "damaged"},
      {Bitmap(4, 4).substr(0, 60), "damaged or unsupported"},
      {"GIF89a", "neither a BMP nor a JPEG"},
  };
  for (const auto& [Bytes, Expected] : Cases) {
    WriteBytes(Folder / "Side", Bytes);
    try {
      SidePicture(Folder / "Side");
      // Reached only when SidePicture did not throw.
      ADD_FAILURE() << "accepted: " << Expected;
    } catch (const std::exception& E) {
      EXPECT_NE(std::string(E.what()).find(Expected), std::string::npos) << E.what();
    }
  }
}

}  // namespace
