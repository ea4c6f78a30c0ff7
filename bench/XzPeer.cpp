/*
 * Wraps liblzma's single-call .xz encoder and decoder as benchmark codecs at presets 1 and 6,
 * working between memory buffers.
 */
#include <lzma.h>

#include <cstdint>

#include "BenchCodec.h"

namespace {

TBenchCodec Xz(uint32_t Preset) {
  TBenchCodec C;
  C.Name = "xz -" + std::to_string(Preset);
  C.Compress = [Preset](const TBytes& In, TOutput& Out) {
    // The encoder writes from this position on and advances it, so it must start at 0.
    size_t Size = 0;
    const bool Ok = lzma_easy_buffer_encode(Preset, LZMA_CHECK_CRC32, nullptr, In.data(), In.size(), Out.Room.data(),
                                            &Size, Out.Room.size()) == LZMA_OK;
    Out.Size = Size;
    return Ok;
  };
  C.Expand = [](const unsigned char* Packed, size_t PackedSize, TOutput& Out, size_t Size) {
    // The largest value switches off the decoder's memory limit.
    uint64_t MemoryLimit = UINT64_MAX;
    size_t InPos = 0, OutPos = 0;
    const bool Ok = lzma_stream_buffer_decode(&MemoryLimit, 0, nullptr, Packed, &InPos, PackedSize, Out.Room.data(),
                                              &OutPos, Size) == LZMA_OK;
    Out.Size = OutPos;
    return Ok && OutPos == Size;
  };
  return C;
}

}  // namespace

std::vector<TBenchCodec> XzCodecs() { return {Xz(1), Xz(6)}; }
