// Decoding of JPEG pictures with libjpeg.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "Graphics.h"

namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// jump back to the decoder, which turns it into an exception after libjpeg
// has released its memory.
struct TErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr Info) { std::longjmp(reinterpret_cast<TErrorManager*>(Info->err)->Jump, 1); }

void SilentMessage(j_common_ptr) {}

}  // namespace

void TJPEGImage::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) {
    throw EInvalidGraphic("JPEGイメージが壊れています。");
  }
  jpeg_decompress_struct Info{};
  TErrorManager Errors{};
  Info.err = jpeg_std_error(&Errors.Base);
  Errors.Base.error_exit = ErrorExit;
  Errors.Base.output_message = SilentMessage;

  // Everything the jump may skip over lives outside this block or in libjpeg.
  std::vector<std::uint32_t> Pixels;
  std::vector<JSAMPLE> Row;
  int Width = 0;
  int Height = 0;
  bool Failed = false;
  if (setjmp(Errors.Jump) == 0) {
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, const_cast<unsigned char*>(Data), static_cast<unsigned long>(Size));
    jpeg_read_header(&Info, TRUE);
    const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
    Info.out_color_space = Cmyk ? JCS_CMYK : JCS_RGB;
    Width = static_cast<int>(Info.image_width);
    Height = static_cast<int>(Info.image_height);
    if (static_cast<std::int64_t>(Width) * Height > MaxPicturePixels) {
      Failed = true;
    } else {
      jpeg_start_decompress(&Info);
      const int Components = Info.output_components;
      Pixels.resize(static_cast<std::size_t>(Width) * Height);
      Row.resize(static_cast<std::size_t>(Width) * Components);
      while (Info.output_scanline < Info.output_height) {
        const int y = static_cast<int>(Info.output_scanline);
        JSAMPROW Rows[1] = {Row.data()};
        jpeg_read_scanlines(&Info, Rows, 1);
        std::uint32_t* Out = &Pixels[static_cast<std::size_t>(y) * Width];
        for (int x = 0; x < Width; ++x) {
          const JSAMPLE* P = &Row[static_cast<std::size_t>(x) * Components];
          if (Cmyk) {
            // Adobe writes CMYK inverted: each sample is 255 minus the ink.
            const unsigned K = P[3];
            Out[x] = (P[0] * K / 255) << 16 | (P[1] * K / 255) << 8 | (P[2] * K / 255);
          } else {
            Out[x] = std::uint32_t{P[0]} << 16 | std::uint32_t{P[1]} << 8 | P[2];
          }
        }
      }
      jpeg_finish_decompress(&Info);
    }
  } else {
    Failed = true;
  }
  jpeg_destroy_decompress(&Info);
  if (Failed || Width <= 0 || Height <= 0) {
    throw EInvalidGraphic("JPEGイメージが壊れています。");
  }
  SetPixels(Width, Height, std::move(Pixels));
}
