// Our codecs through their callbacks, over memory, as the pack's callers
// move chunks between streams.

#include <cstring>

#include "BenchCodec.h"
#include "Oxbrenvik.h"
#include "Oxquorrel.h"

namespace {

// Feeds memory to a codec through its read callback. A request past the end fails as a whole: with
// 10 bytes and Pos at 8, a read of 4 copies nothing and leaves Pos at 8.
struct TSource {
  const unsigned char* Data;
  size_t Size;
  size_t Pos = 0;
  bool Read(unsigned char* Buffer, int Count) {
    if (Pos + Count > Size) return false;
    std::memcpy(Buffer, Data + Pos, Count);
    Pos += Count;
    return true;
  }
};

// Appends at Out->Size, so the caller must set that to 0 before each run. A write that would
// overrun the room is refused before anything is copied.
struct TSink {
  TOutput* Out;
  bool Write(unsigned char* Buffer, int Count) {
    if (Out->Size + Count > Out->Room.size()) return false;
    std::memcpy(Out->Room.data() + Out->Size, Buffer, Count);
    Out->Size += Count;
    return true;
  }
};

// The lambdas take the coder types from the template parameters and capture nothing but use a new
// source, sink and coder on each call, so no position carries over between runs.
template <class TEncoder, class TDecoder>
TBenchCodec Ours(const char* Name) {
  TBenchCodec C;
  C.Name = Name;
  C.Ours = true;
  C.Compress = [](const TBytes& In, TOutput& Out) {
    TSource Source{In.data(), In.size()};
    TSink Sink{&Out};
    Out.Size = 0;
    TEncoder Encoder;
    const int Size = static_cast<int>(In.size());
    // The pack's limit: twice the input.
    return Encoder.Encode(Size, 2 * Size, TCodecIOCallBack::Bind<&TSource::Read>(Source),
                          TCodecIOCallBack::Bind<&TSink::Write>(Sink), {});
  };
  C.Expand = [](const unsigned char* Packed, size_t PackedSize, TOutput& Out, size_t Size) {
    TSource Source{Packed, PackedSize};
    TSink Sink{&Out};
    Out.Size = 0;
    TDecoder Decoder;
    // The decoder's own success is not enough: the output must also have exactly the expected
    // length.
    return Decoder.Decode(static_cast<int>(PackedSize), static_cast<int>(Size),
                          TCodecIOCallBack::Bind<&TSource::Read>(Source), TCodecIOCallBack::Bind<&TSink::Write>(Sink),
                          {}) &&
           Out.Size == Size;
  };
  return C;
}

}  // namespace

// The three brenvik encoders share one decoder, which therefore has to read the streams of all of
// them.
std::vector<TBenchCodec> OurCodecs() {
  return {
      Ours<TQuorrelEncode, TQuorrelDecode>("quorrel"),
      Ours<TBrenvikEncode, TBrenvikDecode>("brenvik"),
      Ours<TBrenvikLEEncode, TBrenvikDecode>("brenvik-le"),
      Ours<TBrenvikMiniEncode, TBrenvikDecode>("brenvik-mini"),
  };
}
