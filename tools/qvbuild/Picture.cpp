/*
 * Loads a side picture and returns bytes that fit the wizard's panel. SidePicture picks the format
 * from the first bytes, has JpegProblem turn away JPEG kinds the installer does not take, and
 * decodes the picture. One of the panel's size is returned unchanged; another goes through
 * ScaledToPanel, which crops it and calls Resample twice per colour channel, and then through the
 * encoder of its own format. Scaling works in whole numbers, so rounding does not vary between
 * machines.
 */
#include "Picture.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "Files.h"
#include "Graphics.h"

namespace {

// libjpeg reports fatal errors through error_exit, which must not return.
struct TJpegErrors {
  // Must stay the first member: libjpeg hands back a pointer to Base, and JumpOut casts it to the
  // whole structure to reach Jump.
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};

// Returns control to the setjmp of the function that started the libjpeg call. That function must
// still be running.
void JumpOut(j_common_ptr Info) { std::longjmp(reinterpret_cast<TJpegErrors*>(Info->err)->Jump, 1); }
// Replaces the default handler, which prints to stderr.
void Silent(j_common_ptr) {}

// Why the installer would not take this JPEG, or "" when it would.
std::string JpegProblem(const std::string& Bytes) {
  // Zeroed so that the destroy call at the end also works when creation itself failed. Only the
  // header is read here; damage in the pixel data shows up later, in LoadFromBytes.
  jpeg_decompress_struct Info{};
  TJpegErrors Errors{};
  // The handlers go in before the decompressor is created, as creating it can already raise an
  // error.
  Info.err = jpeg_std_error(&Errors.Base);
  Errors.Base.error_exit = JumpOut;
  Errors.Base.output_message = Silent;
  std::string Problem;
  // Zero on the first pass, 1 when JumpOut comes back. Problem is assigned after the last call
  // that can jump, so its state is sound in both branches.
  if (setjmp(Errors.Jump) == 0) {
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&Info, TRUE);
    if (Info.progressive_mode)
      Problem = "is a progressive JPEG; save it as a baseline JPEG";
    else if (Info.arith_code)
      Problem = "uses arithmetic coding; save it as a baseline JPEG";
    else if (Info.data_precision != 8)
      Problem = "has 12-bit samples; save it as a baseline JPEG";
  } else {
    Problem = "is a damaged JPEG";
  }
  jpeg_destroy_decompress(&Info);
  return Problem;
}

// Pixels as 0x00RRGGBB, rows from the top.
struct TPixels {
  int Width = 0;
  int Height = 0;
  // Width * Height values without padding: pixel (X, Y) is at Y * Width + X.
  std::vector<uint32_t> Data;
};

// One channel scaled along one axis with an exact box filter in whole
// numbers: output pixel J averages the source pixels its span covers, each
// weighted by how much of it lies inside. Source holds Lines lines of From
// pixels, along the rows or down the columns of a row-major picture.
std::vector<int> Resample(const std::vector<int>& Source, int From, int To, int Lines, bool AlongRows) {
  // With From 3 and To 2, a source pixel is 2 units long and an output pixel 3. Output 0 spans
  // units 0 to 3, which is source 0 with weight 2 and source 1 with weight 1; output 1 takes
  // source 1 with weight 1 and source 2 with weight 2. Values 10, 40, 70 give 60 / 3 = 20 and 180
  // / 3 = 60.
  std::vector<int> Out(size_t(To) * Lines);
  for (int Line = 0; Line < Lines; ++Line) {
    for (int J = 0; J < To; ++J) {
      // In units where a source pixel is To long and an output pixel From long.
      const int64_t Start = int64_t(J) * From, End = Start + From;
      int64_t Sum = 0;
      for (int64_t I = Start / To; I * To < End; ++I) {
        const int64_t Overlap = std::min(End, (I + 1) * To) - std::max(Start, I * To);
        // Down the columns, Line is the column and Lines the row length of the picture.
        const size_t At = AlongRows ? size_t(Line) * From + size_t(I) : size_t(I) * Lines + size_t(Line);
        Sum += Overlap * Source[At];
      }
      const size_t At = AlongRows ? size_t(Line) * To + size_t(J) : size_t(J) * Lines + size_t(Line);
      // The weights of one output pixel add up to From. Half of it is added to round to nearest,
      // and a mean of values from 0 to 255 stays in that range.
      Out[At] = int((Sum + From / 2) / From);
    }
  }
  return Out;
}

// The middle part of Picture with the panel's shape, scaled to the panel.
TPixels ScaledToPanel(const TGraphic& Picture) {
  const int W = Picture.Width(), H = Picture.Height();
  int CropW = W, CropH = H;
  // Compares the shapes by cross-multiplying, without fractions. A 640 x 480 picture is too wide
  // for 160 x 320: its full height is kept and CropW becomes (480 * 160 + 160) / 320 = 240, taken
  // from Left = 200.
  if (int64_t(W) * PictureHeight > int64_t(H) * PictureWidth)
    CropW = std::max(1, int((int64_t(H) * PictureWidth + PictureHeight / 2) / PictureHeight));
  else
    CropH = std::max(1, int((int64_t(W) * PictureHeight + PictureWidth / 2) / PictureWidth));
  const int Left = (W - CropW) / 2, Top = (H - CropH) / 2;
  TPixels Result{PictureWidth, PictureHeight, std::vector<uint32_t>(size_t(PictureWidth) * PictureHeight)};
  for (int Shift : {16, 8, 0}) {
    std::vector<int> Channel(size_t(CropW) * CropH);
    for (int Y = 0; Y < CropH; ++Y)
      for (int X = 0; X < CropW; ++X)
        Channel[size_t(Y) * CropW + X] = (Picture.Pixel(Left + X, Top + Y) >> Shift) & 0xFF;
    // The width is scaled first, so the second pass works on lines already PictureWidth long.
    const std::vector<int> Wide = Resample(Channel, CropW, PictureWidth, CropH, true);
    const std::vector<int> Done = Resample(Wide, CropH, PictureHeight, PictureWidth, false);
    // The channels are merged by OR, which relies on Data starting at zero and on values of at
    // most 255.
    for (size_t I = 0; I < Done.size(); ++I) Result.Data[I] |= uint32_t(Done[I]) << Shift;
  }
  return Result;
}

// Low byte first, whatever the byte order of the machine, as the bitmap format wants it.
void Put16(std::string& Out, uint32_t V) { Out += char(V & 0xFF), Out += char(V >> 8 & 0xFF); }
void Put32(std::string& Out, uint32_t V) { Put16(Out, V & 0xFFFF), Put16(Out, V >> 16); }

// A 24-bit bottom-up Windows bitmap.
std::string EncodeBitmap(const TPixels& P) {
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16. At 160
  // pixels the 480 bytes need no padding.
  const uint32_t Stride = (uint32_t(P.Width) * 3 + 3) / 4 * 4;
  const uint32_t PixelBytes = Stride * uint32_t(P.Height);
  std::string Out;
  Out += "BM";
  // 54 is the 14-byte file header plus the 40-byte information header; the pixels start right
  // after them.
  Put32(Out, 54 + PixelBytes), Put32(Out, 0), Put32(Out, 54);
  Put32(Out, 40), Put32(Out, uint32_t(P.Width)), Put32(Out, uint32_t(P.Height));
  Put16(Out, 1), Put16(Out, 24), Put32(Out, 0), Put32(Out, PixelBytes);
  Put32(Out, 3780), Put32(Out, 3780), Put32(Out, 0), Put32(Out, 0);  // 96 dpi
  // A positive height in the header means the last row comes first, with each pixel as blue,
  // green, red.
  for (int Y = P.Height - 1; Y >= 0; --Y) {
    for (int X = 0; X < P.Width; ++X) {
      const uint32_t C = P.Data[size_t(Y) * P.Width + X];
      Out += char(C & 0xFF), Out += char(C >> 8 & 0xFF), Out += char(C >> 16 & 0xFF);
    }
    Out.append(Stride - uint32_t(P.Width) * 3, '\0');
  }
  return Out;
}

// A baseline JPEG with fixed settings and the exact integer transform, so
// every machine writes the same bytes.
std::string EncodeJpeg(const TPixels& P) {
  jpeg_compress_struct Info{};
  TJpegErrors Errors{};
  Info.err = jpeg_std_error(&Errors.Base);
  Errors.Base.error_exit = JumpOut;
  Errors.Base.output_message = Silent;
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  std::string Out;
  // Row and Out are created before setjmp: a longjmp runs no destructors, so an object owning
  // memory must not begin its life inside the branch.
  std::vector<JSAMPLE> Row(size_t(P.Width) * 3);
  volatile bool Failed = false;
  if (setjmp(Errors.Jump) == 0) {
    jpeg_create_compress(&Info);
    jpeg_mem_dest(&Info, &Buffer, &Size);
    Info.image_width = JDIMENSION(P.Width);
    Info.image_height = JDIMENSION(P.Height);
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set, and overwrites quality and transform, so those two follow
    // it.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 92, TRUE);
    Info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&Info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (Info.next_scanline < Info.image_height) {
      const uint32_t* Source = &P.Data[size_t(Info.next_scanline) * P.Width];
      for (int X = 0; X < P.Width; ++X) {
        Row[size_t(X) * 3] = JSAMPLE(Source[X] >> 16 & 0xFF);
        Row[size_t(X) * 3 + 1] = JSAMPLE(Source[X] >> 8 & 0xFF);
        Row[size_t(X) * 3 + 2] = JSAMPLE(Source[X] & 0xFF);
      }
      JSAMPROW Rows[1] = {Row.data()};
      jpeg_write_scanlines(&Info, Rows, 1);
    }
    jpeg_finish_compress(&Info);
    Out.assign(reinterpret_cast<const char*>(Buffer), Size);
  } else {
    Failed = true;
  }
  jpeg_destroy_compress(&Info);
  // jpeg_mem_dest allocates the buffer with malloc and leaves it to the caller. The throw waits
  // until both the compressor and the buffer are released.
  std::free(Buffer);
  if (Failed) throw EQvError("the scaled side picture cannot be written as JPEG");
  return Out;
}

}  // namespace

TSidePicture SidePicture(const std::string& Path) {
  const std::string Bytes = ReadWholeFile(Path);
  TSidePicture Result;
  std::unique_ptr<TGraphic> Picture;
  // The content decides, not the file's extension, and EntryName follows the content as well.
  if (Bytes.rfind("BM", 0) == 0) {
    Result.EntryName = "Picture.bmp";
    Picture = std::make_unique<TBitmap>();
  } else if (Bytes.rfind("\xFF\xD8", 0) == 0) {
    Result.EntryName = "Picture.jpg";
    // Asked before decoding, so the user learns what to change instead of getting the general
    // message below.
    if (const std::string Problem = JpegProblem(Bytes); !Problem.empty()) throw EQvError(Path + " " + Problem);
    Picture = std::make_unique<TJPEGImage>();
  } else {
    throw EQvError(Path + " is neither a BMP nor a JPEG picture");
  }
  try {
    Picture->LoadFromBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  } catch (const EInvalidGraphic&) {
    throw EQvError(Path + " is a damaged or unsupported picture: the installer cannot show it");
  }
  Result.SourceWidth = Picture->Width();
  Result.SourceHeight = Picture->Height();
  // Decoding has already succeeded at this point, so a picture kept byte for byte has still been
  // proven readable.
  if (Picture->Width() == PictureWidth && Picture->Height() == PictureHeight) {
    Result.Bytes = Bytes;
    return Result;
  }
  const TPixels Scaled = ScaledToPanel(*Picture);
  Result.Bytes = Result.EntryName == "Picture.bmp" ? EncodeBitmap(Scaled) : EncodeJpeg(Scaled);
  Result.Scaled = true;
  return Result;
}
