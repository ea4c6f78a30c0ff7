// The block-sorting decoder over any bytes, through the stream adapter as a
// program without a pack would call it, with a fuzzed expected size and
// each of the codec numbers that select it.

#include <algorithm>

#include "FuzzInput.h"
#include "OxCompStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput In(Data, Size);
  const int Codec = 1 + In.TakeU8() % 3;
  const int Expected = int(In.TakeU32());
  TMemoryStream Compressed;
  Compressed.Write(In.Rest(), int64_t(In.Left()));
  Compressed.Seek(0, soFromBeginning);
  TFuzzOutStream Out;
  const bool Ok = TOxCompStream().DecodeBuffer(&Compressed, int(In.Left()), &Out, Expected, Codec);
  FuzzCheck(Out.Size() <= std::max(Expected, 0), "delivered more than the expected size");
  FuzzCheck(!Ok || Out.Size() == Expected, "succeeded short of the expected size");
  return 0;
}
