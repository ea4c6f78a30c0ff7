/*
 * Draws small JPEG pictures in memory with libjpeg and compares colours with a tolerance. The two
 * belong together: JPEG is lossy, so a decoded pixel can only be asked to be near the colour that
 * was drawn.
 */
#include "JpegFixture.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::string EncodeJpeg(int Width, int Height, std::uint32_t (*Pixel)(int X, int Y), bool Gray) {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Errors{};
  // Must be set before jpeg_create_compress, which may already report errors through it. The
  // standard handler ends the program, so no failure comes back to the caller.
  Info.err = jpeg_std_error(&Errors);
  jpeg_create_compress(&Info);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Buffer, &Size);
  Info.image_width = static_cast<JDIMENSION>(Width);
  Info.image_height = static_cast<JDIMENSION>(Height);
  Info.input_components = Gray ? 1 : 3;
  Info.in_color_space = Gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 95, TRUE);
  jpeg_start_compress(&Info, TRUE);
  std::vector<JSAMPLE> Row(static_cast<std::size_t>(Width) * Info.input_components);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t P = Pixel(x, y);
      if (Gray) {
        Row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>(P & 0xFF);
      } else {
        Row[3 * static_cast<std::size_t>(x)] = static_cast<JSAMPLE>(P >> 16);
        Row[3 * static_cast<std::size_t>(x) + 1] = static_cast<JSAMPLE>(P >> 8);
        Row[3 * static_cast<std::size_t>(x) + 2] = static_cast<JSAMPLE>(P);
      }
    }
    JSAMPROW Rows[1] = {Row.data()};
    jpeg_write_scanlines(&Info, Rows, 1);
  }
  jpeg_finish_compress(&Info);
  // Buffer and Size are final only after jpeg_finish_compress. Destroying Info does not release
  // Buffer, hence the free.
  std::string Bytes(reinterpret_cast<char*>(Buffer), Size);
  jpeg_destroy_compress(&Info);
  std::free(Buffer);
  return Bytes;
}

bool NearColor(std::uint32_t Actual, std::uint32_t Expected, int Tolerance) {
  // Compares blue, green, then red; the top byte is ignored, and a difference of exactly Tolerance
  // passes.
  for (int Shift = 0; Shift <= 16; Shift += 8) {
    const int A = static_cast<int>((Actual >> Shift) & 0xFF);
    const int E = static_cast<int>((Expected >> Shift) & 0xFF);
    if (std::abs(A - E) > Tolerance) {
      return false;
    }
  }
  return true;
}
