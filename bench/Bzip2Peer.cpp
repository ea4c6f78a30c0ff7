/*
 * Offers bzip2 to the benchmark at its smallest and largest block sizes, 100,000 and 900,000
 * bytes, through the library's one-call buffer functions.
 */
#include <bzlib.h>

#include "BenchCodec.h"

namespace {

TBenchCodec Bzip2(int BlockSize100k) {
  TBenchCodec C;
  C.Name = "bzip2 -" + std::to_string(BlockSize100k);
  C.Compress = [BlockSize100k](const TBytes& In, TOutput& Out) {
    // Holds the room available before the call and the packed length after it.
    unsigned int Size = static_cast<unsigned int>(Out.Room.size());
    const bool Ok = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(Out.Room.data()), &Size,
                                             const_cast<char*>(reinterpret_cast<const char*>(In.data())),
                                             static_cast<unsigned int>(In.size()), BlockSize100k, 0, 0) == BZ_OK;
    Out.Size = Size;
    return Ok;
  };
  C.Expand = [](const unsigned char* Packed, size_t PackedSize, TOutput& Out, size_t Size) {
    // The expected size is also the limit: longer data makes the call fail, and shorter data is
    // caught by comparing Got with Size.
    unsigned int Got = static_cast<unsigned int>(Size);
    const bool Ok = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(Out.Room.data()), &Got,
                                               const_cast<char*>(reinterpret_cast<const char*>(Packed)),
                                               static_cast<unsigned int>(PackedSize), 0, 0) == BZ_OK;
    Out.Size = Got;
    return Ok && Got == Size;
  };
  return C;
}

}  // namespace

std::vector<TBenchCodec> Bzip2Codecs() { return {Bzip2(1), Bzip2(9)}; }
