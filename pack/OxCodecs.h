#pragma once
// The codec behind each codec number, shared by the pack and the stream
// adapter. Encoding: 0 the LZ codec, 1 / 2 / 3 the block codec with its
// standard, LE and Mini block sizes; any other number encodes as 3.
// Decoding tells only 0 from the rest: one decoder reads every block size.
// Neither call raises: a codec keeps its errors inside.

#include <cstdint>
#include <memory>

#include "CodecContract.h"

class TQuorrelEncode;
class TBrenvikEncode;
class TBrenvikLEEncode;
class TBrenvikMiniEncode;

// One encoder per codec number, each made on first use and kept for the
// next call, so a writer of many entries allocates the block sorter's
// buffers once rather than once per entry. Every call still encodes from a
// fresh state; one call at a time.
class TCodecEncoders {
public:
  TCodecEncoders();
  ~TCodecEncoders();
  TCodecEncoders(const TCodecEncoders&) = delete;
  TCodecEncoders& operator=(const TCodecEncoders&) = delete;

  // Encodes Size bytes from Read to Write, allowing at most twice Size
  // compressed bytes. True when the encoder finished within that limit;
  // OutSize then holds the compressed length and is left alone otherwise.
  // False before a byte is read when the codec does not take Size bytes
  // (CodecTakes).
  bool Encode(int Codec, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write, TCodecProgressCallBack Progress,
              int& OutSize);

private:
  std::unique_ptr<TQuorrelEncode> FQuorrel;
  std::unique_ptr<TBrenvikEncode> FBrenvik;
  std::unique_ptr<TBrenvikLEEncode> FBrenvikLE;
  std::unique_ptr<TBrenvikMiniEncode> FBrenvikMini;
};

// The most compressed bytes Codec can make of Size bytes, however badly they
// compress: every block stored by the block codec, only literals by the LZ
// codec.
int64_t CodecWorstSize(int Codec, int64_t Size);
// Whether Codec may be given Size bytes: what it makes of them, at worst,
// must fit the signed 32-bit sizes the encoders count in and a stream is
// kept with. Just below 2 GiB the worst case passes that (a little sooner
// for the LZ codec), and the encoders' counts would overflow.
bool CodecTakes(int Codec, int64_t Size);

// TCodecEncoders::Encode with encoders of its own, freed when it returns.
bool CodecEncode(int Codec, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write, TCodecProgressCallBack Progress,
                 int& OutSize);
// Decodes DSize bytes from Read into exactly Size bytes to Write. True when
// the decoder delivered all of them.
bool CodecDecode(int Codec, int DSize, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write,
                 TCodecProgressCallBack Progress);
