#include "Oxquorrel.h"

#include "CommonLength.h"

#include <algorithm>
#include <array>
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
// flag words and the open group fits, with room for the 3 bytes a match's
// word is written past its end.
constexpr int EncodeOutSize = 18944;
// Room after the refill's unconsumed tail: a token is at most 8 bytes, so a
// refill triggered with fewer than 256 bytes left never overflows.
constexpr int TailSize = 256;
constexpr int DecodeInSize = ChunkSize + TailSize;      // 16,640
constexpr int DecodeOutSize = HistorySize + LookAhead;  // 34,304
constexpr int MaxMatch = 8192;
// A match this long is taken at once: walking further costs more than it gains.
constexpr int GoodEnoughMatch = 1024;
// A walk that has visited this many candidates moves to a rarer chain, if
// no more than MostPassed of its positions come before the next candidate.
constexpr int SwitchAfter = 8;
constexpr int MostPassed = 6;
// From this best length on, a candidate close behind the best one has its
// common length derived from the best (see DerivedLength).
constexpr int DeriveFrom = 32;
constexpr int MostShift = 16;
constexpr int GroupTokens = 32;
constexpr uint32_t FirstFlag = 0x80000000u;

// Eight bytes, the first in the low bits.
uint64_t Load64(const unsigned char* P) {
  uint64_t V;
  std::memcpy(&V, P, 8);
  if constexpr (std::endian::native == std::endian::big) V = __builtin_bswap64(V);
  return V;
}

uint16_t KeyAt(const unsigned char* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

uint32_t Load32(const unsigned char* P) {
  return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<uint32_t>(P[3]) << 24);
}

void Store64(unsigned char* P, uint64_t V) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(P, &V, 8);
  } else {
    for (int I = 0; I < 8; ++I) P[I] = static_cast<unsigned char>(V >> (8 * I));
  }
}

void Store32(unsigned char* P, uint32_t V) {
  P[0] = static_cast<unsigned char>(V);
  P[1] = static_cast<unsigned char>(V >> 8);
  P[2] = static_cast<unsigned char>(V >> 16);
  P[3] = static_cast<unsigned char>(V >> 24);
}

// What a match's token byte says: the bytes the token takes (1 to 4), and
// how its length and distance come out of the word made of the token byte
// and the three bytes after it.
struct TMatchCode {
  uint32_t LengthMask;    // the length's extra bytes: 0, 0xFF or 0xFFFF after the token byte
  uint16_t LengthBase;    // L + 1 for L below 14, else 0
  uint16_t DistanceBase;  // D + 1 for D below 10, else (D - 10) * 256
  uint8_t DistanceShift;  // where the distance's extra byte lies in the word
  uint8_t DistanceMask;   // 0xFF when there is one
  uint8_t Size;
};

constexpr std::array<TMatchCode, 256> MakeMatchCodes() {
  std::array<TMatchCode, 256> Codes{};
  for (int Token = 0; Token < 256; ++Token) {
    const int L = Token >> 4, D = Token & 15;
    const int LengthBytes = L == 14 ? 1 : L == 15 ? 2 : 0;
    TMatchCode& C = Codes[Token];
    C.LengthMask = LengthBytes == 0 ? 0 : LengthBytes == 1 ? 0xFF : 0xFFFF;
    C.LengthBase = static_cast<uint16_t>(L < 14 ? L + 1 : 0);
    C.DistanceBase = static_cast<uint16_t>(D < 10 ? D + 1 : (D - 10) * 256);
    C.DistanceShift = static_cast<uint8_t>(8 + 8 * LengthBytes);
    C.DistanceMask = D < 10 ? 0 : 0xFF;
    C.Size = static_cast<uint8_t>(1 + LengthBytes + (D >= 10));
  }
  return Codes;
}

constexpr std::array<TMatchCode, 256> MatchCodes = MakeMatchCodes();

// Out[I] = Out[I - Distance] for I from 16 to Count - 1, in that order, in
// pieces that lie before what they write; may write up to 15 bytes past
// Count. The first 16 bytes are copied already.
void CopyMatchRest(unsigned char* Out, int Distance, int Count) {
  const unsigned char* From = Out - Distance;
  if (Distance >= 16) {
    for (int I = 16; I < Count; I += 16) std::memcpy(Out + I, From + I, 16);
  } else {
    for (int I = 16; I < Count; I += 8) std::memcpy(Out + I, From + I, 8);
  }
}

// Out[I] = Out[I - Distance] for I from 0 to Count - 1 for a distance below
// 8: the last Distance bytes repeated to fill a word, stored every whole
// number of repeats; may write up to 7 bytes past Count.
void CopyPattern(unsigned char* Out, int Distance, int Count) {
  const unsigned char* From = Out - Distance;
  uint64_t Pattern = 0;
  for (int I = 0; I < Distance; ++I) Pattern |= uint64_t{From[I]} << (8 * I);
  for (int Bits = 8 * Distance; Bits < 64; Bits *= 2) Pattern |= Pattern << Bits;
  constexpr int WholeRepeats[8] = {0, 8, 8, 6, 8, 5, 6, 7};
  const int Step = WholeRepeats[Distance];
  for (int I = 0; I < Count; I += Step) Store64(Out + I, Pattern);
}

// Out[I] = Out[I - Distance] for I from 0 to Count - 1, in that order, in
// pieces of 8 or 16 bytes that lie before what they write; may write up to
// 15 bytes past Count. Inline: most matches are short and far, and take
// only the first two pieces.
inline void CopyMatch(unsigned char* Out, int Distance, int Count) {
  if (Distance >= 8) {
    const unsigned char* From = Out - Distance;
    std::memcpy(Out, From, 8);
    std::memcpy(Out + 8, From + 8, 8);
    if (Count > 16) CopyMatchRest(Out, Distance, Count);
  } else {
    CopyPattern(Out, Distance, Count);
  }
}

// The decoder's place in the stream during the quick steps.
struct TCursor {
  unsigned char* In;
  unsigned char* Out;
  uint32_t Flags;  // the group's flags still to come, from bit 31
  int Counter;     // tokens decoded in the group, 0 to 31
};

// A step is the literals up to the group's next match and that match, or
// the literals that end the group: with a flag word before them, at most
// 40 compressed bytes.
constexpr int MaxStepBytes = 4 + GroupTokens + 4;
// The longest match a quick step copies: from the output bound, with a
// step's literals before it and a piece's overshoot after it, it still fits
// the output buffer.
constexpr int LongestQuickMatch = ChunkSize - 16;
static_assert(HistorySize + ChunkSize + 1 + LongestQuickMatch + 15 <= DecodeOutSize);

// Decodes whole steps while a step may start: In at most InLast, Out below
// OutLast. The caller makes sure that a step starting there needs no check:
// its bytes lie inside the compressed size and before the refill bound, its
// literals end before the output bound, a match of LongestQuickMatch bytes
// fits, and all 1,535 bytes a distance reaches have been produced. A longer
// match, or one of distance 0 (damaged), is left to the caller, the cursor
// at its token.
void DecodeSteps(TCursor& Cursor, const unsigned char* InLast, const unsigned char* OutLast) {
  unsigned char* In = Cursor.In;
  unsigned char* Out = Cursor.Out;
  uint32_t Flags = Cursor.Flags;
  int Counter = Cursor.Counter;
  while (In <= InLast && Out < OutLast) {
    if (Counter == 0) {
      Flags = Load32(In);
      In += 4;
    }
    // The literals in two 16-byte moves: the bytes past them are
    // overwritten later or never delivered.
    const int Literals = std::countl_zero(Flags);
    const int GroupLeft = GroupTokens - Counter;
    std::memcpy(Out, In, 16);
    std::memcpy(Out + 16, In + 16, 16);
    if (Literals >= GroupLeft) {
      In += GroupLeft;
      Out += GroupLeft;
      Counter = 0;
      continue;
    }
    In += Literals;
    Out += Literals;
    Flags <<= Literals;
    Counter += Literals;
    const uint32_t Word = Load32(In);
    const TMatchCode& Code = MatchCodes[Word & 0xFF];
    const int Length = Code.LengthBase + static_cast<int>((Word >> 8) & Code.LengthMask);
    const int Distance = Code.DistanceBase + static_cast<int>((Word >> Code.DistanceShift) & Code.DistanceMask);
    if (Length > LongestQuickMatch || Distance == 0) break;
    In += Code.Size;
    Flags <<= 1;
    if (++Counter == GroupTokens) Counter = 0;
    // A match of length 0 copies nothing: what it writes is overwritten later.
    CopyMatch(Out, Distance, Length);
    Out += Length;
  }
  Cursor = {In, Out, Flags, Counter};
}

// The word a candidate must agree with to be longer than Best: the eight
// bytes from Scan + WordAt ending at Scan[Best], or the first Best + 1 when
// Best is below 7, those selected by InWord.
inline void SetWord(const unsigned char* Scan, int Best, int& WordAt, uint64_t& Word, uint64_t& InWord) {
  WordAt = std::max(Best - 7, 0);
  Word = Load64(Scan + WordAt);
  InWord = Best >= 7 ? ~uint64_t{0} : ~uint64_t{0} >> (8 * (7 - Best));
}

// How far Scan repeats itself Shift bytes on, kept for one Shift at a time.
struct TRepeat {
  int Shift = 0;
  int Length = 0;
};

// The common length of Scan and Candidate, at most Limit, when the best
// match so far, Best bytes, starts Shift bytes after Candidate: past its
// first Shift bytes the candidate holds Scan itself, Shift bytes behind, for
// Best bytes, so it agrees with Scan there as far as Scan repeats itself at
// Shift. Only the bytes past those are compared: a walk in which each
// candidate is one byte longer than the last (the start of a run of zeros
// after a longer one) costs no more than its length. Out of line: inlined,
// it slowed the walk it rarely serves.
[[gnu::noinline]] int DerivedLength(const unsigned char* Scan, const unsigned char* Candidate, int Shift, int Best,
                                    int Limit, TRepeat& Repeat) {
  const int Head = CommonLength(Scan, Candidate, std::min(Shift, Limit));
  if (Head < Shift) return Head;
  if (Repeat.Shift != Shift) {
    Repeat.Shift = Shift;
    Repeat.Length = CommonLength(Scan + Shift, Scan, Limit - Shift);
  }
  if (Repeat.Length < Best) return Shift + Repeat.Length;
  const int From = Shift + Best;
  return From + CommonLength(Scan + From, Candidate + From, Limit - From);
}

// What the finder chose at a position: a match, or a literal when Length is 0.
struct TMatch {
  int Length;
  int Distance;
};

// Greedy: the longest match among the last 1,535 positions with the same
// two-byte prefix, newest first; a later candidate must be strictly longer,
// and one longer than 1,024 bytes ends the walk. Any candidate of three bytes
// or more beats every one of two, so the walk covers only the positions
// whose first three bytes hash alike (checking they agree), in the same
// newest-first order, which picks the same candidate; only when none agrees
// in three bytes is it the newest position with the two-byte prefix.
// Scan is the window byte at Position, with Limit bytes of input from there
// (at most MaxMatch). Inline: it runs once per token.
inline TMatch FindMatch(const TQuorrelHash& Hash, const unsigned char* Scan, int Position, int Limit) {
  if (Limit < 2) return {0, 0};
  // A candidate agreeing in three bytes agrees in two, so none is in reach
  // when the newest with the two-byte prefix is not.
  const int Newest = Hash.Newest(KeyAt(Scan));
  if (Newest < Position - MaxDistance) return {0, 0};
  if (Limit >= 3) {
    int Best = 2;  // a candidate must agree in more than two bytes
    int Distance = 0;
    int WordAt;
    uint64_t Word, InWord;
    SetWord(Scan, Best, WordAt, Word, InWord);
    // The chain runs back in time: past the first position out of reach
    // (None included) the rest is farther. A candidate of a chain at an
    // offset may lie before the input's first byte.
    const int Reach = std::max(Position - MaxDistance, 0);
    // The walk follows the chain of the three bytes at Scan + Offset; a
    // position R on it stands for the candidate R - Offset.
    int Offset = 0;
    int R = Hash.First(Scan);
    int Visits = 0;
    int GivenUp = 0;  // the offset of a chain not moved to
    TRepeat Repeat;
    while (R >= Reach + Offset) {
      const int D = Position + Offset - R;
      const unsigned char* Candidate = Scan - D;
      // Only a candidate that agrees in Best + 1 bytes can beat the best:
      // the last eight of them are compared at once, or all when fewer.
      if (((Load64(Candidate + WordAt) ^ Word) & InWord) == 0) {
        const int Shift = D - Distance;
        const int N = Best >= DeriveFrom && Shift <= MostShift
                          ? DerivedLength(Scan, Candidate, Shift, Best, Limit, Repeat)
                          : CommonLength(Scan, Candidate, Limit);
        if (N > Best) {
          Best = N;
          Distance = D;
          // Nothing later can be longer than the limit.
          if (N > GoodEnoughMatch || N == Limit) break;
          SetWord(Scan, Best, WordAt, Word, InWord);
        }
      }
      R = Hash.Next(R);
      if (R < Reach + Offset) break;
      if (++Visits >= SwitchAfter && Best - 2 > std::max(Offset, GivenUp)) {
        // A candidate left that is longer agrees in Best + 1 bytes, so in
        // the three ending at Scan[Best]. It also lies at least Best + 2
        // bytes back: from a nearer one the bytes from the best match on
        // would repeat with both distances, so with their greatest common
        // divisor (Fine and Wilf), and the best match would not end where
        // it does. Its three bytes there were filed before Position, so all
        // such candidates are on that chain, in the same order. The chain's
        // positions newer than the next candidate are passed over; when more
        // than a few lead there, the walk stays where it is until the best
        // length grows.
        const int Next = std::min(R - Offset, Position - Best - 2);
        const int NewOffset = Best - 2;
        int S = Hash.First(Scan + NewOffset);
        for (int Passed = 0; S > Next + NewOffset && Passed < MostPassed; ++Passed) S = Hash.Next(S);
        if (S <= Next + NewOffset) {
          R = S;
          Offset = NewOffset;
        } else {
          GivenUp = NewOffset;
        }
        Visits = 0;
      }
    }
    if (Distance != 0) return {Best, Distance};
  }
  return {2, Position - Newest};
}

// Writes a match's token byte and extra bytes at Out as one little-endian
// word, which may reach 3 bytes past them; returns their count.
inline int PutMatch(unsigned char* Out, int Length, int Distance) {
  const int LengthCode = Length <= 14 ? Length - 1 : Length <= 255 ? 14 : 15;
  const int DistanceCode = Distance <= 10 ? Distance - 1 : 10 + Distance / 256;
  const int LengthBytes = (Length > 14) + (Length > 255);
  const uint32_t LengthMask = (1u << (8 * LengthBytes)) - 1;
  const uint32_t DistanceByte = Distance > 10 ? static_cast<uint32_t>(Distance & 0xFF) : 0;
  const uint32_t Word = static_cast<uint32_t>(LengthCode * 16 + DistanceCode) |
                        (static_cast<uint32_t>(Length) & LengthMask) << 8 | DistanceByte << (8 + 8 * LengthBytes);
  Store32(Out, Word);
  return 1 + LengthBytes + (Distance > 10);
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
    EncodeTokens();
    // The reserved flag word counts: a stream that cannot close within the
    // limit fails here, before anything more is delivered.
    if (FOutputPos > FOutputSize) return;
    if (FInputPos >= FInputSize) {
      FDone = true;
      WriteOutBuffer();
      ProgressCallBack();
      return;
    }
    ReadInBuffer();
    WriteOutBuffer();
    ProgressCallBack();
  }
}

// Codes tokens until the input is exhausted, the output passes its limit or
// the window is due to slide. The positions live in locals meanwhile: the
// byte stores of the output cannot then alias them.
void TQuorrelEncode::EncodeTokens() {
  TQuorrelHash& Hash = *FHash;
  const int InputSize = FInputSize;
  const int OutputSize = FOutputSize;
  const int WindowBase = FWindowBase;
  unsigned char* Scan = FScan;
  int InputPos = FInputPos;
  unsigned char* Out = FOutPtr;
  int OutputPos = FOutputPos;
  unsigned char* FlagSlot = FFlagSlot;
  uint32_t FlagWord = FFlagWord;
  uint32_t FlagMask = FFlagMask;
  int TokenCount = FTokenCount;
  int OutSize = FOutSize;
  for (;;) {
    const TMatch Match = FindMatch(Hash, Scan, InputPos, std::min(InputSize - InputPos, MaxMatch));
    if (Match.Length > 0) {
      FlagWord |= FlagMask;
      const int Size = PutMatch(Out, Match.Length, Match.Distance);
      Out += Size;
      OutputPos += Size;
      for (int I = 0; I < Match.Length; ++I) Hash.Insert(Scan + I, InputPos + I);
      InputPos += Match.Length;
      Scan += Match.Length;
    } else {
      Hash.Insert(Scan, InputPos);
      *Out++ = *Scan;
      ++OutputPos;
      ++InputPos;
      ++Scan;
    }
    ++TokenCount;
    FlagMask >>= 1;

    const bool Exhausted = InputPos >= InputSize;
    if (Exhausted || TokenCount == GroupTokens) {
      Store32(FlagSlot, FlagWord);
      OutSize = OutputPos;
      if (!Exhausted) {
        FlagSlot = Out;
        Out += 4;
        OutputPos += 4;
        FlagWord = 0;
        FlagMask = FirstFlag;
        TokenCount = 0;
      }
    }
    if (OutputPos > OutputSize || Exhausted || InputPos - WindowBase > ChunkSize) break;
  }
  FScan = Scan;
  FInputPos = InputPos;
  FOutPtr = Out;
  FOutputPos = OutputPos;
  FFlagSlot = FlagSlot;
  FFlagWord = FlagWord;
  FFlagMask = FlagMask;
  FTokenCount = TokenCount;
  FOutSize = OutSize;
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

// ---- TQuorrelDecode ----

TQuorrelDecode::~TQuorrelDecode() { ReleaseBuffer(); }

bool TQuorrelDecode::Decode(int InputSize, int OutputSize, TCodecIOCallBack Read, TCodecIOCallBack Write,
                            TCodecProgressCallBack Progress) {
  return Drive(InputSize, OutputSize, Read, Write, Progress);
}

bool TQuorrelDecode::CreateBuffer() {
  // 32 bytes of room past the chunks for the 16-byte moves of literal runs.
  FInBuffer = new (std::nothrow) unsigned char[DecodeInSize + 32];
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
    const TStop Stop = DecodeTokens();
    if (Stop == TStop::Damaged) return;
    if (Stop == TStop::RanOut) break;
    // The events, after the token that brought them due; each recomputes the bounds.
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

// Decodes tokens until one brings an event due (the output complete or due
// for a flush, the input due for a refill), the stream runs out, or a match
// is damaged. The positions live in locals meanwhile: the byte stores of the
// output cannot then alias them.
TQuorrelDecode::TStop TQuorrelDecode::DecodeTokens() {
  unsigned char* In = FInPtr;
  unsigned char* Out = FOutPtr;
  int InPos = FInputPos;
  int OutPos = FOutputPos;
  uint32_t Flags = FFlagWord;  // the group's flags still to come, from bit 31
  int Counter = FTokenCounter;
  const int InSize = FInputSize;
  const int OutSize = FOutputSize;
  const int OutBound = FOutputBound;
  const int InBound = FInputBound;
  unsigned char* const OutEnd = FOutBuffer + DecodeOutSize;
  auto Keep = [&] {
    FInPtr = In;
    FOutPtr = Out;
    FInputPos = InPos;
    FOutputPos = OutPos;
    FFlagWord = Flags;
    FTokenCounter = Counter;
  };
  // Whole steps at a time where no byte needs a check, token by token near
  // the bounds and at the start, so every event still comes after its token.
  for (;;) {
    const int InSteps = std::min(InBound - 1, InSize) - MaxStepBytes - InPos;
    const int OutSteps = OutBound - GroupTokens - OutPos;
    if (OutPos >= MaxDistance && InSteps >= 0 && OutSteps > 0) {
      TCursor Cursor{In, Out, Flags, Counter};
      DecodeSteps(Cursor, In + InSteps, Out + OutSteps);
      InPos += static_cast<int>(Cursor.In - In);
      OutPos += static_cast<int>(Cursor.Out - Out);
      In = Cursor.In;
      Out = Cursor.Out;
      Flags = Cursor.Flags;
      Counter = Cursor.Counter;
    }
    if (OutPos >= OutBound || InPos >= InBound) {
      Keep();
      return TStop::Event;
    }
    // One token, every byte it needs checked against the compressed size.
    if (Counter == 0) {
      if (InPos + 5 > InSize) {
        Keep();
        return TStop::RanOut;
      }
      Flags = Load32(In);
      In += 4;
      InPos += 4;
    }
    if (Flags & FirstFlag) {
      // The token byte and its extra bytes in one word (the input buffer has
      // room past its data).
      const uint32_t Word = Load32(In);
      const TMatchCode& Code = MatchCodes[Word & 0xFF];
      if (InPos + Code.Size > InSize) {
        Keep();
        return TStop::RanOut;
      }
      const int Length = Code.LengthBase + static_cast<int>((Word >> 8) & Code.LengthMask);
      const int Distance = Code.DistanceBase + static_cast<int>((Word >> Code.DistanceShift) & Code.DistanceMask);
      In += Code.Size;
      InPos += Code.Size;
      Flags <<= 1;
      if (++Counter == GroupTokens) Counter = 0;
      // Bytes past the expected size are dropped. A match reaching before
      // the first byte produced, or of distance 0 (code 10 with an extra
      // byte of 0), would copy bytes not written yet: stale buffer contents,
      // possibly from an earlier call.
      const int Left = std::min(Length, OutSize - OutPos);
      if (Left > 0) {
        if (Distance == 0 || Distance > OutPos) {
          Keep();
          return TStop::Damaged;
        }
        if (OutEnd - Out >= Left + 16) {
          CopyMatch(Out, Distance, Left);
          Out += Left;
          OutPos += Left;
        } else {
          // A match longer than the free buffer: only a foreign or damaged
          // stream has one.
          Keep();
          LongMatch(Left, Distance);
          Out = FOutPtr;
          OutPos = FOutputPos;
        }
      }
    } else {
      // A run of literals up to the group's next match, taken at once but
      // never past the group or the compressed size, nor past the next event
      // once a literal is taken (a flag word can reach past the refill
      // bound), so the events come after the same token as one literal at a time.
      const int Events = std::min(OutBound - OutPos, InBound - InPos);
      const int Run = std::min({std::countl_zero(Flags), GroupTokens - Counter, InSize - InPos, std::max(Events, 1)});
      if (Run <= 0) {
        Keep();
        return TStop::RanOut;
      }
      // Whole 16-byte pieces where both buffers have room past the run.
      if (OutEnd - Out >= 32) {
        std::memcpy(Out, In, 16);
        if (Run > 16) std::memcpy(Out + 16, In + 16, 16);
      } else {
        std::memcpy(Out, In, Run);
      }
      In += Run;
      InPos += Run;
      Out += Run;
      OutPos += Run;
      Flags = Run < 32 ? Flags << Run : 0;
      Counter += Run;
      if (Counter >= GroupTokens) Counter = 0;
    }
  }
}

// The output position that completes the output or is due for a flush, and
// the input position that is due for a refill.
void TQuorrelDecode::SetBounds() {
  FOutputBound = static_cast<int>(std::min<int64_t>(FOutputSize, int64_t{FFlushed} + ChunkSize + 1));
  FInputBound = FFetched < FInputSize ? FFetched - TailSize + 1 : INT_MAX;
}

// Copies Left bytes from Distance back as a byte-by-byte copy would, so that
// an overlapping match repeats its bytes, flushing the buffer through in
// pieces. The bytes behind the output repeat with period Distance over Reach
// bytes (a multiple of it), so a piece of up to Reach bytes copied from Reach
// back reads only bytes already written; each whole piece doubles Reach. A
// flush keeps only the history, so Reach starts again at Distance.
void TQuorrelDecode::LongMatch(int Left, int Distance) {
  unsigned char* const End = FOutBuffer + DecodeOutSize;
  int Reach = Distance;
  while (Left > 0) {
    if (FOutPtr == End) {
      WriteOutBuffer();
      Reach = Distance;
    }
    const int Step = std::min({Left, Reach, static_cast<int>(End - FOutPtr)});
    std::memcpy(FOutPtr, FOutPtr - Reach, Step);
    if (Step == Reach) Reach *= 2;
    FOutPtr += Step;
    FOutputPos += Step;
    Left -= Step;
  }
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
