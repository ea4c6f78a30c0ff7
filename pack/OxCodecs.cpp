#include "OxCodecs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "Oxbrenvik.h"
#include "Oxquorrel.h"

namespace {

// The block sorter's buffers are the large ones a block encoder would
// otherwise allocate and return on every call. The LZ encoder's one large
// table is cleared by every call whether it is kept or not.
void KeepBuffers(TQuorrelEncode&) {}
void KeepBuffers(TBrenvikBlockEncode& Encoder) { Encoder.SetKeepSortBuffers(true); }

template <class TEncoder>
bool RunEncoder(std::unique_ptr<TEncoder>& Encoder, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write,
                TCodecProgressCallBack Progress, int& OutSize) {
  if (!Encoder) {
    Encoder.reset(new (std::nothrow) TEncoder);
    if (!Encoder) return false;
    KeepBuffers(*Encoder);
  }
  // Twice the input, held in an int like every size of the pack.
  const int Limit = int(std::min<int64_t>(2 * int64_t(Size), INT_MAX));
  if (!Encoder->Encode(Size, Limit, Read, Write, Progress)) return false;
  OutSize = Encoder->OutSize();
  return true;
}

}  // namespace

TCodecEncoders::TCodecEncoders() = default;

TCodecEncoders::~TCodecEncoders() = default;

int64_t CodecWorstSize(int Codec, int64_t Size) {
  // A group of 32 tokens carries a 4-byte flag word; a stored block, 6 bytes
  // of header and index.
  if (Codec == 0) return Size + 4 * ((Size + 31) / 32);
  const int64_t Block = Codec == 1 ? 32768 : Codec == 2 ? 8192 : 1024;
  return Size + 6 * ((Size + Block - 1) / Block);
}

bool CodecTakes(int Codec, int64_t Size) { return Size >= 0 && CodecWorstSize(Codec, Size) <= INT32_MAX; }

bool TCodecEncoders::Encode(int Codec, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write,
                            TCodecProgressCallBack Progress, int& OutSize) {
  if (!CodecTakes(Codec, Size)) return false;
  switch (Codec) {
    case 0:
      return RunEncoder(FQuorrel, Size, Read, Write, Progress, OutSize);
    case 1:
      return RunEncoder(FBrenvik, Size, Read, Write, Progress, OutSize);
    case 2:
      return RunEncoder(FBrenvikLE, Size, Read, Write, Progress, OutSize);
    default:
      return RunEncoder(FBrenvikMini, Size, Read, Write, Progress, OutSize);
  }
}

bool CodecEncode(int Codec, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write, TCodecProgressCallBack Progress,
                 int& OutSize) {
  return TCodecEncoders().Encode(Codec, Size, Read, Write, Progress, OutSize);
}

bool CodecDecode(int Codec, int DSize, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write,
                 TCodecProgressCallBack Progress) {
  if (Codec == 0) return TQuorrelDecode().Decode(DSize, Size, Read, Write, Progress);
  return TBrenvikDecode().Decode(DSize, Size, Read, Write, Progress);
}
