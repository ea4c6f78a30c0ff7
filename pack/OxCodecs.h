#pragma once
// The codec behind each codec number, shared by the pack and the stream
// adapter. Encoding: 0 the LZ codec, 1 / 2 / 3 the block codec with its
// standard, LE and Mini block sizes; any other number encodes as 3.
// Decoding tells only 0 from the rest: one decoder reads every block size.
// Neither call raises: a codec keeps its errors inside.

#include "CodecContract.h"

// Encodes Size bytes from Read to Write, allowing at most twice Size
// compressed bytes. True when the encoder finished within that limit; OutSize
// then holds the compressed length and is left alone otherwise.
bool CodecEncode(int Codec, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write, TCodecProgressCallBack Progress,
                 int& OutSize);
// Decodes DSize bytes from Read into exactly Size bytes to Write. True when
// the decoder delivered all of them.
bool CodecDecode(int Codec, int DSize, int Size, TCodecIOCallBack Read, TCodecIOCallBack Write,
                 TCodecProgressCallBack Progress);
