// An encoder, then the decoder of its codec number: the decoded bytes must
// be the input. The first byte picks the codec number (0 to 3); the rest is
// the input. The encoders are kept from one input to the next, as the pack
// writer keeps them from entry to entry, so every call must start afresh;
// the decoder runs through the stream adapter. From 6 bytes on no encoder
// may fail the limit of twice the input size.

#include <cstring>

#include "FuzzInput.h"
#include "OxCodecs.h"
#include "OxCompStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TCodecEncoders Encoders;
  if (Size < 2 || Size > 1 << 24) return 0;
  const int Codec = Data[0] % 4;
  TFuzzInput Plain(Data + 1, Size - 1);
  const int PlainSize = int(Size - 1);

  TMemoryStream Packed;
  auto Write = [&](unsigned char* Buffer, int Count) { return Packed.Write(Buffer, Count) == Count; };
  int PackedSize = -1;
  const bool Encoded = Encoders.Encode(Codec, PlainSize, TCodecIOCallBack::Bind<&TFuzzInput::Read>(Plain),
                                       TCodecIOCallBack::Of(Write), {}, PackedSize);
  FuzzCheck(Encoded || PlainSize < 6, "an encoder failed within twice the input size");
  if (!Encoded) return 0;
  FuzzCheck(PackedSize == Packed.Size() && PackedSize <= 2 * PlainSize, "the compressed size is not what was written");
  Packed.Seek(0, soFromBeginning);
  TMemoryStream Out;
  FuzzCheck(TOxCompStream().DecodeBuffer(&Packed, PackedSize, &Out, PlainSize, Codec),
            "a stream the encoder made fails to decode");
  FuzzCheck(Out.Size() == PlainSize && std::memcmp(Out.Memory(), Data + 1, size_t(PlainSize)) == 0,
            "decoding does not give the input back");
  return 0;
}
