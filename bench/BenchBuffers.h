#pragma once
// Memory stand-ins for the codec callbacks, as the pack's callers move
// chunks between streams; shared by the benchmarks.

#include <chrono>
#include <cstring>
#include <vector>

using TBytes = std::vector<unsigned char>;
using TClock = std::chrono::steady_clock;

struct TSource {
  const TBytes* Data;
  size_t Pos = 0;
  bool Read(unsigned char* Buffer, int Count) {
    if (Pos + Count > Data->size()) return false;
    std::memcpy(Buffer, Data->data() + Pos, Count);
    Pos += Count;
    return true;
  }
};

struct TSink {
  TBytes* Data;
  bool Write(unsigned char* Buffer, int Count) {
    Data->insert(Data->end(), Buffer, Buffer + Count);
    return true;
  }
};
