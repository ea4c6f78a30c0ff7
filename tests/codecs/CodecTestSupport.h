#pragma once
// Memory-backed callbacks and generated sample data for the codec tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CodecContract.h"

using TBytes = std::vector<uint8_t>;

// Serves Data through a read callback and records the count of every call.
// Asking for more than is left fails, as a short stream read does.
struct TMemorySource {
  TBytes Data;
  size_t Pos = 0;
  std::vector<int> Counts;
  int FailAtCall = -1;  // this call (0 for the first) returns false

  explicit TMemorySource(TBytes D) : Data(std::move(D)) {}
  bool Read(unsigned char* Buffer, int Count) {
    const int Call = static_cast<int>(Counts.size());
    Counts.push_back(Count);
    if (Call == FailAtCall || Count < 0 || Pos + Count > Data.size()) return false;
    std::memcpy(Buffer, Data.data() + Pos, Count);
    Pos += Count;
    return true;
  }
  TCodecIOCallBack CallBack() { return TCodecIOCallBack::Bind<&TMemorySource::Read>(*this); }
};

// Collects everything written and records the count of every call.
struct TMemorySink {
  TBytes Data;
  std::vector<int> Counts;
  int FailAtCall = -1;

  bool Write(unsigned char* Buffer, int Count) {
    const int Call = static_cast<int>(Counts.size());
    Counts.push_back(Count);
    if (Call == FailAtCall) return false;
    Data.insert(Data.end(), Buffer, Buffer + Count);
    return true;
  }
  TCodecIOCallBack CallBack() { return TCodecIOCallBack::Bind<&TMemorySink::Write>(*this); }
};

struct TProgressLog {
  std::vector<int> Percents;
  void Report(int Percent) { Percents.push_back(Percent); }
  TCodecProgressCallBack CallBack() { return TCodecProgressCallBack::Bind<&TProgressLog::Report>(*this); }
};

// Deterministic pseudo-random numbers, so every run sees the same data.
struct TRandom {
  uint64_t State;
  explicit TRandom(uint64_t Seed) : State(Seed * 2654435761u + 1) {}
  uint32_t Next() {
    State = State * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(State >> 33);
  }
  uint32_t Below(uint32_t N) { return Next() % N; }
};

inline TBytes RandomBytes(size_t Size, uint64_t Seed) {
  TRandom R(Seed);
  TBytes B(Size);
  for (auto& X : B) X = static_cast<uint8_t>(R.Next());
  return B;
}

// Words from a small vocabulary with punctuation and line breaks, like prose.
inline TBytes TextBytes(size_t Size, uint64_t Seed) {
  static const char* const Words[] = {
      "the",   "pack",  "of",      "installer", "window", "and",  "a",      "file",
      "match", "data",  "setup",   "folder",    "to",     "is",   "shortcut", "registry",
      "entry", "codec", "program", "with",      "in",     "user", "disk",   "license"};
  TRandom R(Seed);
  std::string S;
  while (S.size() < Size) {
    S += Words[R.Below(sizeof Words / sizeof Words[0])];
    const uint32_t P = R.Below(20);
    S += P == 0 ? ".\n" : P == 1 ? ", " : " ";
  }
  return TBytes(S.begin(), S.begin() + Size);
}

// Fixed-size records of slowly changing little-endian fields, like a table in an executable.
inline TBytes RecordBytes(size_t Size, uint64_t Seed) {
  TRandom R(Seed);
  TBytes B;
  uint32_t Counter = R.Next();
  while (B.size() < Size) {
    Counter += 1 + R.Below(3);
    const uint32_t Fields[4] = {Counter, 0x00401000u + 16 * R.Below(64), 0, R.Below(7) == 0 ? R.Next() : 0x20u};
    for (uint32_t F : Fields)
      for (int I = 0; I < 4; ++I) B.push_back(static_cast<uint8_t>(F >> (8 * I)));
  }
  B.resize(Size);
  return B;
}

// Runs of one byte, from 1 to 20,000 long.
inline TBytes RunBytes(size_t Size, uint64_t Seed) {
  TRandom R(Seed);
  TBytes B;
  while (B.size() < Size) B.insert(B.end(), 1 + R.Below(R.Below(4) == 0 ? 20000 : 40), static_cast<uint8_t>(R.Next()));
  B.resize(Size);
  return B;
}
