#include "pack/OxCodecs.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Oxbrenvik.h"
#include "Oxquorrel.h"

namespace {

template <class TEncoder>
bool RunEncoder(int Size, TCodecIOCallBack Read, TCodecIOCallBack Write, TCodecProgressCallBack Progress,
                int& OutSize) {
  TEncoder Encoder;
  // Twice the input, held in an int like every size of the pack.
  const int Limit = int(std::min<int64_t>(2 * int64_t(Size), INT_MAX));
  if (!Encoder.Encode(Size, Limit, Read, Write, Progress)) return false;
  OutSize = Encoder.OutSize();
  return true;
}

}  // namespace

bool CodecEncode(int Codec, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write, TCodecProgressCallBack Progress,
                 int& OutSize) {
  switch (Codec) {
    case 0:
      return RunEncoder<TQuorrelEncode>(Size, Read, Write, Progress, OutSize);
    case 1:
      return RunEncoder<TBrenvikEncode>(Size, Read, Write, Progress, OutSize);
    case 2:
      return RunEncoder<TBrenvikLEEncode>(Size, Read, Write, Progress, OutSize);
    default:
      return RunEncoder<TBrenvikMiniEncode>(Size, Read, Write, Progress, OutSize);
  }
}

bool CodecDecode(int Codec, int DSize, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write,
                 TCodecProgressCallBack Progress) {
  if (Codec == 0) return TQuorrelDecode().Decode(DSize, Size, Read, Write, Progress);
  return TBrenvikDecode().Decode(DSize, Size, Read, Write, Progress);
}
