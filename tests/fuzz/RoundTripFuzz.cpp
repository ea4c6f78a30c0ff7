// An encoder, then the decoder of its codec number, through the stream
// adapter: the decoded bytes must be the input. The first byte picks the
// codec number (0 to 3); the rest is the input. From 6 bytes on no encoder
// may fail the adapter's limit of twice the input size.

#include <cstring>

#include "FuzzInput.h"
#include "OxCompStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The adapter refuses an empty input.
  if (Size < 2 || Size > 1 << 24) return 0;
  const int Codec = Data[0] % 4;
  const uint8_t* Plain = Data + 1;
  const int PlainSize = int(Size - 1);

  TMemoryStream In;
  In.Write(Plain, PlainSize);
  In.Seek(0, soFromBeginning);
  TMemoryStream Packed;
  int PackedSize = -1;
  TOxCompStream Adapter;
  const bool Encoded = Adapter.EncodeBuffer(&In, PlainSize, &Packed, &PackedSize, Codec);
  FuzzCheck(Encoded || PlainSize < 6, "an encoder failed within twice the input size");
  if (!Encoded) return 0;
  FuzzCheck(PackedSize == Packed.Size() && PackedSize <= 2 * PlainSize, "the compressed size is not what was written");
  Packed.Seek(0, soFromBeginning);
  TMemoryStream Out;
  FuzzCheck(Adapter.DecodeBuffer(&Packed, PackedSize, &Out, PlainSize, Codec),
            "a stream the encoder made fails to decode");
  FuzzCheck(Out.Size() == PlainSize && std::memcmp(Out.Memory(), Plain, size_t(PlainSize)) == 0,
            "decoding does not give the input back");
  return 0;
}
