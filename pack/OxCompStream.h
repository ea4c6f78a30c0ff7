#pragma once
// TOxCompStream: runs one codec between two caller-supplied streams, with no
// pack around it and no framing of its own. What EncodeBuffer writes is
// exactly the codec's stream; the caller keeps the original size, the
// compressed size and the codec number and hands all three to DecodeBuffer.
//
// Codec numbers: 0 the LZ codec, 1 / 2 / 3 the block codec with blocks of
// 32,768 / 8,192 / 1,024 bytes (any other number encodes as 3). Decoding
// only tells 0 from the rest, since one decoder reads every block size.
//
// Both calls start at the streams' current positions, leave them where the
// codec stopped, never seek, and never raise: every failure is false, and
// output written before it stays in the stream for the caller to discard.
// The streams are the caller's.

#include "Streams.h"

class TOxCompStream {
public:
  // Compresses Size bytes of In into Out, allowing at most twice Size
  // compressed bytes. On success OutSize (when not null) receives the
  // compressed length; on failure it is 0, except for a Size of 0, which
  // fails leaving it untouched. Fails before reading a byte when the codec
  // does not take Size bytes (CodecTakes in OxCodecs.h: near 2 GiB its
  // stream could pass what a stream's size can hold).
  bool EncodeBuffer(TStream* In, int Size, TStream* Out, int* OutSize, int Codec);
  // Expands DSize compressed bytes of In into exactly Size bytes of Out.
  // False when either size is 0.
  bool DecodeBuffer(TStream* In, int DSize, TStream* Out, int Size, int Codec);

  // The codecs' read and write callbacks: one Read or Write of Count bytes,
  // true when all of them moved.
  bool CallBackRead(unsigned char* Buffer, int Count);
  bool CallBackWrite(unsigned char* Buffer, int Count);

private:
  TStream* FReadStream = nullptr;
  TStream* FWriteStream = nullptr;
};
