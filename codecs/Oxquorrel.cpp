#include "Oxquorrel.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Distances reach (15 - 10) * 256 + 255 = 1,535 bytes back; the history
// kept before the current data is one byte more.
constexpr int MaxDistance = 1535;
constexpr int HistorySize = 1536;
// Chunks moved through the callbacks.
constexpr int ChunkSize = 16384;
// The encoder's look-ahead: two chunks, so a slide after one chunk still
// leaves at least a chunk ahead of the scan.
constexpr int LookAhead = 2 * ChunkSize;
constexpr int WindowSize = HistorySize + LookAhead;  // 34,304
// A closed chunk of input (at most 16,384 literals plus one match) with its
// flag words and the open group fits.
constexpr int EncodeOutSize = 18944;
// Room after the refill's unconsumed tail: a token is at most 8 bytes, so a
// refill triggered with fewer than 256 bytes left never overflows.
constexpr int TailSize = 256;
constexpr int DecodeInSize = ChunkSize + TailSize;      // 16,640
constexpr int DecodeOutSize = HistorySize + LookAhead;  // 34,304
constexpr int MaxMatch = 8192;
// A match this long is taken at once: walking further costs more than it gains.
constexpr int GoodEnoughMatch = 1024;
constexpr int GroupTokens = 32;
constexpr uint32_t FirstFlag = 0x80000000u;

uint16_t KeyAt(const unsigned char* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

uint32_t Load32(const unsigned char* P) {
  return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<uint32_t>(P[3]) << 24);
}

void Store32(unsigned char* P, uint32_t V) {
  P[0] = static_cast<unsigned char>(V);
  P[1] = static_cast<unsigned char>(V >> 8);
  P[2] = static_cast<unsigned char>(V >> 16);
  P[3] = static_cast<unsigned char>(V >> 24);
}

// Number of equal leading bytes of A and B, at most Max.
int CommonLength(const unsigned char* A, const unsigned char* B, int Max) {
  int N = 0;
  while (N + 8 <= Max) {
    uint64_t X, Y;
    std::memcpy(&X, A + N, 8);
    std::memcpy(&Y, B + N, 8);
    if (X != Y) {
      uint64_t Diff = X ^ Y;
      if constexpr (std::endian::native == std::endian::little)
        return N + std::countr_zero(Diff) / 8;
      else
        return N + std::countl_zero(Diff) / 8;
    }
    N += 8;
  }
  while (N < Max && A[N] == B[N]) ++N;
  return N;
}

// Out[I] = Out[I - Distance] for I from 0 to Count - 1, in that order. With a
// distance of 8 or more it moves 8 bytes at a time and may write up to 7
// bytes past Count.
void CopyForward(unsigned char* Out, int Distance, int Count) {
  const unsigned char* From = Out - Distance;
  if (Distance >= 8) {
    for (int I = 0; I < Count; I += 8) std::memcpy(Out + I, From + I, 8);
  } else if (Distance == 1) {
    std::memset(Out, From[0], Count);
  } else {
    for (int I = 0; I < Count; ++I) Out[I] = From[I];
  }
}

}  // namespace

// ---- TQuorrelHash ----

TQuorrelHash::~TQuorrelHash() { Release(); }

bool TQuorrelHash::Allocate() {
  Release();
  FNewest = new (std::nothrow) int32_t[NewestCount];
  FHeads = new (std::nothrow) int32_t[1 << HashBits];
  FLinks = new (std::nothrow) int32_t[LinkCount];
  if (!FNewest || !FHeads || !FLinks) {
    Release();
    return false;
  }
  Clear();
  return true;
}

void TQuorrelHash::Release() {
  delete[] FNewest;
  delete[] FHeads;
  delete[] FLinks;
  FNewest = nullptr;
  FHeads = nullptr;
  FLinks = nullptr;
}

void TQuorrelHash::Clear() {
  if (!FNewest) return;
  std::fill_n(FNewest, NewestCount, None);
  std::fill_n(FHeads, 1 << HashBits, None);
  std::fill_n(FLinks, LinkCount, None);
}

// ---- TQuorrelEncode ----

TQuorrelEncode::~TQuorrelEncode() { ReleaseBuffer(); }

bool TQuorrelEncode::Encode(int InputSize, int OutputLimit, TCodecIOCallBack Read, TCodecIOCallBack Write,
                            TCodecProgressCallBack Progress) {
  return Drive(InputSize, OutputLimit, Read, Write, Progress);
}

bool TQuorrelEncode::CreateBuffer() {
  // Zeroed so the key of the last input position, whose second byte lies
  // past the input, never reads an indeterminate byte.
  FWindow = new (std::nothrow) unsigned char[WindowSize]();
  FOutBuffer = new (std::nothrow) unsigned char[EncodeOutSize];
  FHash = new (std::nothrow) TQuorrelHash;
  if (!FWindow || !FOutBuffer || !FHash || !FHash->Allocate()) {
    ReleaseBuffer();
    return false;
  }
  return true;
}

void TQuorrelEncode::ReleaseBuffer() {
  delete[] FWindow;
  delete[] FOutBuffer;
  delete FHash;
  FWindow = nullptr;
  FOutBuffer = nullptr;
  FHash = nullptr;
}

bool TQuorrelEncode::Initialize() {
  if (!CreateBuffer()) return false;
  FInputPos = 0;
  FWindowBase = 0;
  FScan = FWindow + HistorySize;
  FFlushed = 0;
  FOutSize = 0;
  FFlagSlot = FOutBuffer;
  FOutPtr = FOutBuffer + 4;
  FOutputPos = 4;
  FFlagWord = 0;
  FFlagMask = FirstFlag;
  FTokenCount = 0;
  return true;
}

void TQuorrelEncode::Finish() { ReleaseBuffer(); }

void TQuorrelEncode::Run() {
  ReadCallBack(FWindow + HistorySize, std::min(FInputSize, LookAhead));
  for (;;) {
    uint16_t Length, Distance;
    HashSearch(Length, Distance);
    unsigned char* Out = FOutPtr;
    if (Length > 0) {
      FFlagWord |= FFlagMask;
      const int LengthCode = Length <= 14 ? Length - 1 : Length <= 255 ? 14 : 15;
      const int DistanceCode = Distance <= 10 ? Distance - 1 : 10 + Distance / 256;
      *Out++ = static_cast<unsigned char>(LengthCode * 16 + DistanceCode);
      if (LengthCode == 14) {
        *Out++ = static_cast<unsigned char>(Length);
      } else if (LengthCode == 15) {
        *Out++ = static_cast<unsigned char>(Length);
        *Out++ = static_cast<unsigned char>(Length >> 8);
      }
      if (DistanceCode >= 10) *Out++ = static_cast<unsigned char>(Distance);
      for (int I = 0; I < Length; ++I) FHash->Insert(FScan + I, FInputPos + I);
      FInputPos += Length;
      FScan += Length;
    } else {
      FHash->Insert(FScan, FInputPos);
      *Out++ = *FScan;
      ++FInputPos;
      ++FScan;
    }
    ++FTokenCount;
    FFlagMask >>= 1;
    FOutputPos += static_cast<int>(Out - FOutPtr);
    FOutPtr = Out;

    const bool Exhausted = FInputPos >= FInputSize;
    if (Exhausted || FTokenCount == GroupTokens) {
      Store32(FFlagSlot, FFlagWord);
      FOutSize = FOutputPos;
      if (!Exhausted) {
        FFlagSlot = FOutPtr;
        FOutPtr += 4;
        FOutputPos += 4;
        FFlagWord = 0;
        FFlagMask = FirstFlag;
        FTokenCount = 0;
      }
    }
    // The reserved flag word counts: a stream that cannot close within the
    // limit fails here, before anything more is delivered.
    if (FOutputPos > FOutputSize) return;
    if (Exhausted) {
      FDone = true;
      WriteOutBuffer();
      ProgressCallBack();
      return;
    }
    if (FInputPos - FWindowBase > ChunkSize) {
      ReadInBuffer();
      WriteOutBuffer();
      ProgressCallBack();
    }
  }
}

void TQuorrelEncode::ReadInBuffer() {
  std::memmove(FWindow, FWindow + ChunkSize, WindowSize - ChunkSize);
  const int64_t Held = int64_t{FWindowBase} + LookAhead;
  if (Held < FInputSize) {
    const int Count = static_cast<int>(std::min<int64_t>(FInputSize - Held, ChunkSize));
    ReadCallBack(FWindow + WindowSize - ChunkSize, Count);
  }
  FWindowBase += ChunkSize;
  FScan = FWindow + HistorySize + (FInputPos - FWindowBase);
}

void TQuorrelEncode::WriteOutBuffer() {
  const int Closed = FOutSize - FFlushed;
  if (Closed <= 0) return;
  WriteCallBack(FOutBuffer, Closed);
  const int Open = FOutputPos - FOutSize;
  std::memmove(FOutBuffer, FOutBuffer + Closed, Open);
  FFlushed = FOutSize;
  FOutPtr = FOutBuffer + Open;
  FFlagSlot = FOutBuffer;
}

void TQuorrelEncode::ProgressCallBack() { ReportProgress(FInputPos); }

// Greedy: the longest match among the last 1,535 positions with the same
// two-byte prefix, newest first; a later candidate must be strictly longer,
// and one longer than 1,024 bytes ends the walk. Any candidate of three bytes
// or more beats every one of two, so the walk covers only the positions
// whose first three bytes hash alike (checking they agree), in the same
// newest-first order, which picks the same candidate; only when none agrees
// in three bytes is it the newest position with the two-byte prefix.
// Inline: it runs once per token.
inline void TQuorrelEncode::HashSearch(uint16_t& Length, uint16_t& Distance) {
  Length = 0;
  Distance = 0;
  const int Limit = std::min(FInputSize - FInputPos, MaxMatch);
  if (Limit < 2) return;
  const unsigned char* Scan = FScan;
  if (Limit >= 3) {
    int Best = 2;                       // a candidate must agree in more than two bytes
    unsigned char AtBest = Scan[Best];  // Scan[Best]
    // The chain runs back in time: past the first position out of reach
    // (None included) the rest is farther.
    const int Reach = FInputPos - MaxDistance;
    const unsigned char* const WindowStart = FWindow - (FWindowBase - HistorySize);  // input offset 0
    for (int Q = FHash->First(Scan); Q >= Reach; Q = FHash->Next(Q)) {
      const int D = FInputPos - Q;
      const unsigned char* Candidate = WindowStart + Q;
      // Only a candidate that also matches at the best length so far can beat it.
      if (Candidate[Best] != AtBest) continue;
      const int N = CommonLength(Scan, Candidate, Limit);
      if (N > Best) {
        Best = N;
        Distance = static_cast<uint16_t>(D);
        // Nothing later can be longer than the limit.
        if (N > GoodEnoughMatch || N == Limit) break;
        AtBest = Scan[Best];
      }
    }
    if (Distance != 0) {
      Length = static_cast<uint16_t>(Best);
      return;
    }
  }
  const int Q = FHash->Newest(KeyAt(Scan));
  if (Q >= FInputPos - MaxDistance) {
    Length = 2;
    Distance = static_cast<uint16_t>(FInputPos - Q);
  }
}

// ---- TQuorrelDecode ----

TQuorrelDecode::~TQuorrelDecode() { ReleaseBuffer(); }

bool TQuorrelDecode::Decode(int InputSize, int OutputSize, TCodecIOCallBack Read, TCodecIOCallBack Write,
                            TCodecProgressCallBack Progress) {
  return Drive(InputSize, OutputSize, Read, Write, Progress);
}

bool TQuorrelDecode::CreateBuffer() {
  FInBuffer = new (std::nothrow) unsigned char[DecodeInSize];
  FOutBuffer = new (std::nothrow) unsigned char[DecodeOutSize];
  if (!FInBuffer || !FOutBuffer) {
    ReleaseBuffer();
    return false;
  }
  return true;
}

void TQuorrelDecode::ReleaseBuffer() {
  delete[] FInBuffer;
  delete[] FOutBuffer;
  FInBuffer = nullptr;
  FOutBuffer = nullptr;
}

bool TQuorrelDecode::Initialize() {
  if (!CreateBuffer()) return false;
  FInputPos = 0;
  FOutputPos = 0;
  FInputBase = 0;
  FFetched = 0;
  FFlushed = 0;
  FTokenCounter = 0;
  FInPtr = FInBuffer;
  FOutPtr = FOutBuffer + HistorySize;
  return true;
}

void TQuorrelDecode::Finish() { ReleaseBuffer(); }

void TQuorrelDecode::Run() {
  ReadInBuffer();
  SetBounds();
  for (;;) {
    // Every byte a token needs must lie inside the compressed size; when it
    // does not, the stream ended early.
    int Need = FTokenCounter == 0 ? 5 : 1;
    if (FInputPos + Need > FInputSize) break;
    if (FTokenCounter == 0) {
      FFlagWord = Load32(FInPtr);
      FInPtr += 4;
      FInputPos += 4;
      FFlagMask = FirstFlag;
    }
    if (FFlagWord & FFlagMask) {
      const int Token = FInPtr[0];
      const int LengthCode = Token >> 4;
      const int DistanceCode = Token & 15;
      Need = 1 + (LengthCode == 14) + 2 * (LengthCode == 15) + (DistanceCode >= 10);
      if (FInputPos + Need > FInputSize) break;
      const unsigned char* P = FInPtr + 1;
      int Length = LengthCode + 1;
      if (LengthCode == 14)
        Length = *P++;
      else if (LengthCode == 15) {
        Length = P[0] | (P[1] << 8);
        P += 2;
      }
      int Distance = DistanceCode + 1;
      if (DistanceCode >= 10) Distance = (DistanceCode - 10) * 256 + *P++;
      FInPtr += Need;
      FInputPos += Need;
      if (!CopyMatch(Length, Distance)) return;
    } else {
      *FOutPtr++ = *FInPtr++;
      ++FInputPos;
      ++FOutputPos;
    }
    if (FTokenCounter >= GroupTokens - 1) {
      FTokenCounter = 0;
    } else {
      ++FTokenCounter;
      FFlagMask >>= 1;
    }
    // One test per token for the three events below; each recomputes the bounds.
    if (FOutputPos < FOutputBound && FInputPos < FInputBound) continue;
    if (FOutputPos >= FOutputSize) {
      FOutputPos = FOutputSize;  // bytes of the last token past the expected size are dropped
      FDone = true;
      WriteOutBuffer();
      ProgressCallBack();
      return;
    }
    if (FFetched < FInputPos + TailSize && FFetched < FInputSize) {
      ReadInBuffer();
      ProgressCallBack();
    }
    if (FOutputPos - FFlushed > ChunkSize) WriteOutBuffer();
    SetBounds();
  }
  // The stream ran out before the output was complete.
  WriteOutBuffer();
}

// The output position that completes the output or is due for a flush, and
// the input position that is due for a refill.
void TQuorrelDecode::SetBounds() {
  FOutputBound = static_cast<int>(std::min<int64_t>(FOutputSize, int64_t{FFlushed} + ChunkSize + 1));
  FInputBound = FFetched < FInputSize ? FFetched - TailSize + 1 : INT_MAX;
}

// Copies Length bytes from Distance back, byte order preserved so that an
// overlapping match repeats its bytes. Bytes past the expected size are
// dropped; a match longer than the free buffer (only a foreign or damaged
// stream has one) is flushed through in pieces. False when the match
// reaches before the first byte produced, or has distance 0 (code 10 with
// an extra byte of 0), which would copy bytes not written yet: stale buffer
// contents, possibly from an earlier call.
bool TQuorrelDecode::CopyMatch(int Length, int Distance) {
  int Left = std::min(Length, FOutputSize - FOutputPos);
  if (Left <= 0) return true;
  if (Distance == 0 || Distance > FOutputPos) return false;
  unsigned char* const End = FOutBuffer + DecodeOutSize;
  // The common case, with room for the 8-byte steps to run past the end.
  if (End - FOutPtr >= Left + 8) {
    CopyForward(FOutPtr, Distance, Left);
    FOutPtr += Left;
    FOutputPos += Left;
    return true;
  }
  while (Left > 0) {
    if (FOutPtr == End) WriteOutBuffer();
    const int Step = std::min(Left, static_cast<int>(End - FOutPtr));
    for (int I = 0; I < Step; ++I) FOutPtr[I] = FOutPtr[I - Distance];
    FOutPtr += Step;
    FOutputPos += Step;
    Left -= Step;
  }
  return true;
}

void TQuorrelDecode::ReadInBuffer() {
  const int Unconsumed = FFetched - FInputPos;
  std::memmove(FInBuffer, FInPtr, Unconsumed);
  FInputBase = FInputPos;
  FInPtr = FInBuffer;
  if (FFetched < FInputSize) {
    const int Count = std::min(FInputSize - FFetched, ChunkSize);
    ReadCallBack(FInBuffer + (FFetched - FInputBase), Count);
    FFetched += Count;
  }
}

void TQuorrelDecode::WriteOutBuffer() {
  const int Pending = FOutputPos - FFlushed;
  if (Pending < HistorySize && !FDone) return;
  WriteCallBack(FOutBuffer + HistorySize, Pending);
  if (FDone) return;
  std::memcpy(FOutBuffer, FOutPtr - HistorySize, HistorySize);
  FFlushed = FOutputPos;
  FOutPtr = FOutBuffer + HistorySize;
}

void TQuorrelDecode::ProgressCallBack() { ReportProgress(FInputPos); }
