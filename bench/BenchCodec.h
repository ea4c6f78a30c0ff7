#pragma once
// One codec as the benchmark runs it: whole buffers in, whole buffers out,
// so ours (through their callbacks) and the peer libraries are timed alike.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using TBytes = std::vector<unsigned char>;

// A buffer with room for any codec's output: 2 × the input plus 1 MiB is
// more than every codec here can write for incompressible data.
struct TOutput {
  TBytes Room;
  size_t Size = 0;
  explicit TOutput(size_t Input) : Room(2 * Input + (1 << 20)) {}
};

struct TBenchCodec {
  std::string Name;  // as printed: "quorrel", "zlib -1"
  bool Ours = false;
  // Compresses In into Out; false when the codec fails.
  std::function<bool(const TBytes& In, TOutput& Out)> Compress;
  // Expands the Packed bytes of PackedSize into Out, whose size is the
  // original size; false when the codec fails or delivers another size.
  std::function<bool(const unsigned char* Packed, size_t PackedSize, TOutput& Out, size_t Size)> Expand;
};

// A checksum or a plain pass over memory, timed over large buffers.
struct TBenchChecksum {
  std::string Name;
  bool Ours = false;
  // The checksum of Size bytes, fed in calls of the size callers use; its
  // value only keeps the work from being optimised away.
  std::function<unsigned(const unsigned char* Data, size_t Size)> Run;
};

// The codecs of each library; a peer's list is built when its library is.
std::vector<TBenchCodec> OurCodecs();
std::vector<TBenchCodec> ZlibCodecs();
std::vector<TBenchCodec> Lz4Codecs();
std::vector<TBenchCodec> ZstdCodecs();
std::vector<TBenchCodec> Bzip2Codecs();
std::vector<TBenchCodec> XzCodecs();
std::vector<TBenchChecksum> OurChecksums();
std::vector<TBenchChecksum> ZlibChecksums();
