/*
 * Adapts two streams to the codecs' callbacks: each call stores its streams in the shared fields,
 * which the bound callbacks then use, so one object runs one call at a time.
 */
#include "OxCompStream.h"

#include "OxCodecs.h"

bool TOxCompStream::EncodeBuffer(TStream* In, int Size, TStream* Out, int* OutSize, int Codec) {
  if (Size <= 0) return false;
  // Cleared ahead of the encoding, so a failure from here on leaves 0.
  if (OutSize) *OutSize = 0;
  FReadStream = In;
  FWriteStream = Out;
  int Compressed = 0;
  if (!CodecEncode(Codec, Size, TCodecIOCallBack::Bind<&TOxCompStream::CallBackRead>(*this),
                   TCodecIOCallBack::Bind<&TOxCompStream::CallBackWrite>(*this), {}, Compressed))
    return false;
  if (OutSize) *OutSize = Compressed;
  return true;
}

bool TOxCompStream::DecodeBuffer(TStream* In, int DSize, TStream* Out, int Size, int Codec) {
  if (DSize <= 0 || Size <= 0) return false;
  FReadStream = In;
  FWriteStream = Out;
  return CodecDecode(Codec, DSize, Size, TCodecIOCallBack::Bind<&TOxCompStream::CallBackRead>(*this),
                     TCodecIOCallBack::Bind<&TOxCompStream::CallBackWrite>(*this), {});
}

// A partial read counts as failure: 10 bytes delivered of 16 asked gives false.
bool TOxCompStream::CallBackRead(unsigned char* Buffer, int Count) { return FReadStream->Read(Buffer, Count) >= Count; }

bool TOxCompStream::CallBackWrite(unsigned char* Buffer, int Count) {
  return FWriteStream->Write(Buffer, Count) >= Count;
}
