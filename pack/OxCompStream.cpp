#include "pack/OxCompStream.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Oxbrenvik.h"
#include "Oxquorrel.h"

namespace {

template <class TEncoder>
bool RunEncoder(TOxCompStream& Owner, int Size, int* OutSize) {
  TEncoder Encoder;
  // The limit every caller of a codec uses; held in an int like the sizes.
  const int Limit = static_cast<int>(std::min<int64_t>(2 * int64_t(Size), INT_MAX));
  const bool Done = Encoder.Encode(Size, Limit, TCodecIOCallBack::Bind<&TOxCompStream::CallBackRead>(Owner),
                                   TCodecIOCallBack::Bind<&TOxCompStream::CallBackWrite>(Owner), {});
  if (Done && OutSize) *OutSize = Encoder.OutSize();
  return Done;
}

} // namespace

bool TOxCompStream::EncodeBuffer(TStream* In, int Size, TStream* Out, int* OutSize, int Codec) {
  if (Size <= 0) return false;
  if (OutSize) *OutSize = 0;
  FReadStream = In;
  FWriteStream = Out;
  switch (Codec) {
    case 0: return RunEncoder<TQuorrelEncode>(*this, Size, OutSize);
    case 1: return RunEncoder<TBrenvikEncode>(*this, Size, OutSize);
    case 2: return RunEncoder<TBrenvikLEEncode>(*this, Size, OutSize);
    default: return RunEncoder<TBrenvikMiniEncode>(*this, Size, OutSize);
  }
}

bool TOxCompStream::DecodeBuffer(TStream* In, int DSize, TStream* Out, int Size, int Codec) {
  if (DSize <= 0 || Size <= 0) return false;
  FReadStream = In;
  FWriteStream = Out;
  const TCodecIOCallBack Read = TCodecIOCallBack::Bind<&TOxCompStream::CallBackRead>(*this);
  const TCodecIOCallBack Write = TCodecIOCallBack::Bind<&TOxCompStream::CallBackWrite>(*this);
  if (Codec == 0) return TQuorrelDecode().Decode(DSize, Size, Read, Write, {});
  return TBrenvikDecode().Decode(DSize, Size, Read, Write, {});
}

bool TOxCompStream::CallBackRead(unsigned char* Buffer, int Count) {
  return FReadStream->Read(Buffer, Count) >= Count;
}

bool TOxCompStream::CallBackWrite(unsigned char* Buffer, int Count) {
  return FWriteStream->Write(Buffer, Count) >= Count;
}
