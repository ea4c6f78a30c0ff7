/*
 * Wraps zstd's one-shot calls as benchmark codecs at levels 1 and 3.
 */
#include <zstd.h>

#include "BenchCodec.h"

namespace {

TBenchCodec Zstd(int Level) {
  TBenchCodec C;
  C.Name = "zstd -" + std::to_string(Level);
  C.Compress = [Level](const TBytes& In, TOutput& Out) {
    const size_t Size = ZSTD_compress(Out.Room.data(), Out.Room.size(), In.data(), In.size(), Level);
    // Errors come back as size_t codes, which must not be stored as a length.
    Out.Size = ZSTD_isError(Size) ? 0 : Size;
    return !ZSTD_isError(Size);
  };
  C.Expand = [](const unsigned char* Packed, size_t PackedSize, TOutput& Out, size_t Size) {
    const size_t Got = ZSTD_decompress(Out.Room.data(), Size, Packed, PackedSize);
    Out.Size = ZSTD_isError(Got) ? 0 : Got;
    // Error codes lie near the top of size_t, so they fail this comparison too.
    return Got == Size;
  };
  return C;
}

}  // namespace

std::vector<TBenchCodec> ZstdCodecs() { return {Zstd(1), Zstd(3)}; }
