// Decoding of Windows bitmap files.

#include <bit>

#include "Graphics.h"

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;

// Reads little-endian values from the file, refusing any read past its end.
class TReader {
public:
  TReader(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}

  std::uint32_t U32(std::size_t Pos) const { return U16(Pos) | (std::uint32_t{U16(Pos + 2)} << 16); }
  std::uint16_t U16(std::size_t Pos) const {
    Need(Pos, 2);
    return static_cast<std::uint16_t>(FData[Pos] | (FData[Pos + 1] << 8));
  }
  const std::uint8_t* At(std::size_t Pos, std::size_t Count) const {
    Need(Pos, Count);
    return FData + Pos;
  }

private:
  // Pos + Count is never formed, so a huge value from the file cannot wrap past the check. With
  // FSize 100, Pos 90 and Count 20, 20 exceeds the 10 bytes left and it raises.
  void Need(std::size_t Pos, std::size_t Count) const {
    if (Pos > FSize || Count > FSize - Pos) {
      throw EInvalidGraphic("ビットマップが壊れています。");
    }
  }
  const std::uint8_t* FData;
  std::size_t FSize;
};

// One colour channel given by a bit mask, scaled to eight bits.
class TChannel {
public:
  // Mask 0x7C00 gives shift 10 and maximum 31, so a field of 31 becomes 255 and one of 16 becomes
  // 131. A zero mask makes Take return 0 instead of dividing by zero.
  explicit TChannel(std::uint32_t Mask)
      : FMask(Mask), FShift(Mask ? std::countr_zero(Mask) : 0), FMax(Mask ? (Mask >> FShift) : 0) {}
  std::uint32_t Take(std::uint32_t Value) const {
    return FMax ? ((Value & FMask) >> FShift) * 255 / FMax : 0;
  }

private:
  std::uint32_t FMask;
  int FShift;
  std::uint32_t FMax;
};

[[noreturn]] void Unsupported() { throw EInvalidGraphic("この形式のビットマップには対応していません。"); }

}  // namespace

// The bitmap itself is touched only by SetPixels at the end, so a file refused on the way leaves
// the old picture as it was.
void TBitmap::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  TReader In(Data, Size);
  if (In.U16(0) != 0x4D42) {  // "BM"
    throw EInvalidGraphic("ビットマップではありません。");
  }
  const std::uint32_t PixelOffset = In.U32(10);
  const std::uint32_t HeaderSize = In.U32(14);

  std::int64_t Width = 0;
  std::int64_t Height = 0;
  unsigned Bits = 0;
  std::uint32_t Compression = BI_RGB;
  std::uint32_t ColorsUsed = 0;
  std::size_t PaletteEntrySize = 4;
  // The 12-byte header has unsigned 16-bit dimensions and three-byte palette entries. It has no
  // compression or colour count, so those keep their defaults: uncompressed, full palette.
  if (HeaderSize == 12) {
    Width = In.U16(18);
    Height = In.U16(20);
    Bits = In.U16(24);
    PaletteEntrySize = 3;
  } else if (HeaderSize >= 40) {
    Width = static_cast<std::int32_t>(In.U32(18));
    Height = static_cast<std::int32_t>(In.U32(22));
    Bits = In.U16(28);
    Compression = In.U32(30);
    ColorsUsed = In.U32(46);
  } else {
    Unsupported();
  }
  // A negative height means that the top row is stored first. The 64-bit type lets even the lowest
  // 32-bit value be negated without overflow.
  const bool TopDown = Height < 0;
  if (TopDown) {
    Height = -Height;
  }
  // Checked before anything is sized from the dimensions; the product of two 32-bit values fits in
  // 64 bits.
  if (Width <= 0 || Height <= 0 || Width * Height > MaxPicturePixels) {
    throw EInvalidGraphic("ビットマップの大きさが不正です。");
  }

  // Colour masks: fixed for BI_RGB, given after a 40-byte header or inside a longer one.
  std::uint32_t Masks[3] = {0, 0, 0};
  std::size_t PalettePos = 14 + HeaderSize;
  if (Compression == BI_BITFIELDS && (Bits == 16 || Bits == 32)) {
    for (std::size_t i = 0; i < 3; ++i) {
      // One position serves both layouts: offset 54 is just after a 40-byte header and inside a
      // longer one.
      Masks[i] = In.U32(14 + 40 + 4 * i);
    }
    if (HeaderSize == 40) {
      PalettePos += 12;
    }
  } else if (Compression != BI_RGB) {
    Unsupported();
  } else if (Bits == 16) {
    Masks[0] = 0x7C00, Masks[1] = 0x03E0, Masks[2] = 0x001F;
  } else if (Bits == 32 || Bits == 24) {
    Masks[0] = 0xFF0000, Masks[1] = 0x00FF00, Masks[2] = 0x0000FF;
  }
  const TChannel Red(Masks[0]), Green(Masks[1]), Blue(Masks[2]);

  std::vector<std::uint32_t> Palette;
  if (Bits == 1 || Bits == 4 || Bits == 8) {
    // A count of 0 means the full palette, 16 entries for 4 bits. A larger count is cut to that,
    // as no pixel could index the rest.
    std::size_t Count = ColorsUsed != 0 ? ColorsUsed : std::size_t{1} << Bits;
    if (Count > (std::size_t{1} << Bits)) {
      Count = std::size_t{1} << Bits;
    }
    const std::uint8_t* Entries = In.At(PalettePos, Count * PaletteEntrySize);
    for (std::size_t i = 0; i < Count; ++i) {
      const std::uint8_t* E = Entries + i * PaletteEntrySize;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is skipped.
      Palette.push_back(std::uint32_t{E[2]} << 16 | std::uint32_t{E[1]} << 8 | E[0]);
    }
  } else if (Bits != 16 && Bits != 24 && Bits != 32) {
    Unsupported();
  }

  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // = 4 words, so 16 bytes.
  const std::size_t Stride = static_cast<std::size_t>((Width * Bits + 31) / 32 * 4);
  // This one check covers all the rows, which is why the loop below can index Row without further
  // tests.
  const std::uint8_t* Rows = In.At(PixelOffset, Stride * static_cast<std::size_t>(Height));

  const int W = static_cast<int>(Width);
  const int H = static_cast<int>(Height);
  std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* Row = Rows + Stride * static_cast<std::size_t>(TopDown ? y : H - 1 - y);
    std::uint32_t* Out = &Pixels[static_cast<std::size_t>(y) * W];
    for (int x = 0; x < W; ++x) {
      std::uint32_t Value = 0;
      switch (Bits) {
        // The leftmost pixel sits in the highest bits: for x = 0 the shift is 7, for x = 7 it is
        // 0. The 4-bit case likewise takes the high half first.
        case 1: Value = (Row[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: Value = (Row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
        case 8: Value = Row[x]; break;
        case 16: Value = Row[2 * x] | (Row[2 * x + 1] << 8); break;
        case 24: Value = Row[3 * x] | (Row[3 * x + 1] << 8) | (std::uint32_t{Row[3 * x + 2]} << 16); break;
        default:
          Value = std::uint32_t{Row[4 * x]} | std::uint32_t{Row[4 * x + 1]} << 8 |
                  std::uint32_t{Row[4 * x + 2]} << 16 | std::uint32_t{Row[4 * x + 3]} << 24;
          break;
      }
      if (!Palette.empty()) {
        // An index past a short palette shows black, as Windows draws it.
        Out[x] = Value < Palette.size() ? Palette[Value] : 0;
      } else {
        Out[x] = Red.Take(Value) << 16 | Green.Take(Value) << 8 | Blue.Take(Value);
      }
    }
  }
  SetPixels(W, H, std::move(Pixels));
}
