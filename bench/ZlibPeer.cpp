/*
 * Wraps zlib's one-shot compress and uncompress calls as codecs at levels 1 and 6, and its CRC-32
 * as a checksum.
 */
#include <zlib.h>

#include "BenchCodec.h"

namespace {

TBenchCodec Zlib(int Level) {
  TBenchCodec C;
  C.Name = "zlib -" + std::to_string(Level);
  C.Compress = [Level](const TBytes& In, TOutput& Out) {
    // Room going in, packed size coming out.
    uLongf Size = Out.Room.size();
    const bool Ok = compress2(Out.Room.data(), &Size, In.data(), In.size(), Level) == Z_OK;
    Out.Size = Size;
    return Ok;
  };
  C.Expand = [](const unsigned char* Packed, size_t PackedSize, TOutput& Out, size_t Size) {
    uLongf Got = Size;
    const bool Ok = uncompress(Out.Room.data(), &Got, Packed, PackedSize) == Z_OK && Got == Size;
    Out.Size = Got;
    return Ok;
  };
  return C;
}

}  // namespace

std::vector<TBenchCodec> ZlibCodecs() { return {Zlib(1), Zlib(6)}; }

std::vector<TBenchChecksum> ZlibChecksums() {
  TBenchChecksum C;
  C.Name = "zlib crc32";
  C.Run = [](const unsigned char* Data, size_t Size) {
    // crc32 with a null buffer returns the starting value; crc32_z takes a size_t, so long inputs
    // are not cut to 32 bits.
    return static_cast<unsigned>(crc32_z(crc32(0, nullptr, 0), Data, Size));
  };
  return {C};
}
