/*
 * Wraps LZ4's one-shot calls as a single benchmark codec; both callbacks write into the caller's
 * Out.Room and leave the byte count in Out.Size.
 */
#include <lz4.h>

#include "BenchCodec.h"

std::vector<TBenchCodec> Lz4Codecs() {
  TBenchCodec C;
  C.Name = "lz4";
  C.Compress = [](const TBytes& In, TOutput& Out) {
    const int Size =
        LZ4_compress_default(reinterpret_cast<const char*>(In.data()), reinterpret_cast<char*>(Out.Room.data()),
                             static_cast<int>(In.size()), static_cast<int>(Out.Room.size()));
    // LZ4 returns 0 when the packed data does not fit the room, so 0 counts as a failure.
    Out.Size = Size > 0 ? Size : 0;
    return Size > 0;
  };
  C.Expand = [](const unsigned char* Packed, size_t PackedSize, TOutput& Out, size_t Size) {
    const int Got = LZ4_decompress_safe(reinterpret_cast<const char*>(Packed), reinterpret_cast<char*>(Out.Room.data()),
                                        static_cast<int>(PackedSize), static_cast<int>(Size));
    // A malformed stream gives a negative result, which must not reach the unsigned size.
    Out.Size = Got > 0 ? Got : 0;
    return Got == static_cast<int>(Size);
  };
  return {C};
}
