// The LZ decoder over any bytes, with any expected size (negative and huge
// ones too): it must return, never deliver more than it was asked for, and
// on success deliver exactly that. Output past FuzzOutputCap is refused,
// which the decoder must take as a failing write.

#include <algorithm>

#include "FuzzInput.h"
#include "Oxquorrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput In(Data, Size);
  const int Expected = int(In.TakeU32());
  const int Compressed = int(In.Left());
  TFuzzSink Out;
  const bool Ok = TQuorrelDecode().Decode(Compressed, Expected, TCodecIOCallBack::Bind<&TFuzzInput::Read>(In),
                                          TCodecIOCallBack::Bind<&TFuzzSink::Write>(Out), {});
  FuzzCheck(Out.Written() <= std::max(Expected, 0), "delivered more than the expected size");
  FuzzCheck(!Ok || Compressed == 0 || Out.Written() == Expected, "succeeded short of the expected size");
  return 0;
}
