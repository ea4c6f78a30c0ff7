#include "RangeCoder.h"

#include "CodecContract.h"

#include <new>
#include <string>

namespace {

// 257 symbols: the byte values and the end symbol.
constexpr int SymbolCount = 257;
constexpr int EndSymbol = 256;
// Frequencies add up to 2^12, so the encoder divides the range by a shift.
constexpr int TotalBits = 12;
constexpr uint32_t Total = 1u << TotalBits;
// The longest adaptation interval, in updates.
constexpr int IntervalLimit = 2000;
// The search table has 2^9 entries over the cumulative values, plus one.
constexpr int SearchBits = 9;

constexpr uint32_t Top = 1u << 31;
constexpr uint32_t Bottom = 1u << 23;
constexpr int ShiftBits = 23;
constexpr uint32_t LowMask = Top - 1;

// Starting frequencies of the move-to-front positions: small ones dominate
// block-sorted data. They add up to 4,096.
constexpr int InitialFrequencies[SymbolCount] = {
    1400, 640, 320, 240, 160, 120, 80, 64, 48, 40, 32, 24, 20, 20, 20, 20,  // 12 to 15
    16,   16,  16,  16,                                                     // 16 to 19
    12,   12,  12,  12,  12,  12,                                           // 20 to 25
    8,    8,   8,   8,   8,   8,                                            // 26 to 31
    6,    6,   6,   6,   6,   6,   6,  6,  6,  6,  6,  6,  6,  6,  6,  6,   // 32 to 47
    5,    5,   5,   5,   5,   5,   5,  5,  5,  5,  5,  5,  5,  5,  5,  5,   // 48 to 63
    4,    4,   4,   4,   4,   4,   4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 64 to 95
    4,    4,   4,   4,   4,   4,   4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3,    3,   3,   3,   3,   3,   3,  3,  3,  // 96 to 133
    3,    3,   3,   3,   3,   3,   3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3, 3, 3, 2, 2, 2, 2, 2, 2, 2,
    2,    2,   2,   2,   2,   2,   2,  2,  2,  2,  2,  2,  2,  // 134 to 256
    2,    2,   2,   2,   2,   2,   2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2,    2,   2,   2,   2,   2,   2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2,    2,   2,   2,   2,   2,   2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2,    2,   2,   2,   2,   2,   2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2, 2, 2, 2, 2, 2, 2, 2, 2};

constexpr int SumOf(const int* values, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += values[i];
  return sum;
}
static_assert(SumOf(InitialFrequencies, SymbolCount) == static_cast<int>(Total));
static_assert(InitialFrequencies[133] == 3 && InitialFrequencies[134] == 2);

template <typename T>
std::unique_ptr<T[]> Allocate(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

// ---- TQSModel ----

TQSModel::~TQSModel() { Release(); }

bool TQSModel::Init(int symbols, int totalBits, int intervalLimit, const int* initial, bool compress) {
  if (FReady) Release();
  FSymbols = symbols;
  FIntervalLimit = intervalLimit;
  FSearchShift = totalBits - SearchBits > 0 ? totalBits - SearchBits : 0;
  FCumulative = Allocate<uint16_t>(symbols + 1);
  FGathered = Allocate<uint16_t>(symbols + 1);
  if (!FCumulative || !FGathered) {
    Release();
    return false;
  }
  for (int i = 0; i <= symbols; ++i) FCumulative[i] = FGathered[i] = 0;
  FCumulative[symbols] = static_cast<uint16_t>(1 << totalBits);
  FCumulative[0] = 0;
  if (!compress) {
    constexpr int searchSize = (1 << SearchBits) + 1;
    FSearch = Allocate<uint16_t>(searchSize);
    if (!FSearch) {
      Release();
      return false;
    }
    for (int k = 0; k < searchSize; ++k) FSearch[k] = 0;
    FSearch[1 << SearchBits] = static_cast<uint16_t>(symbols - 1);
  }
  Reset(initial);
  FReady = true;
  return true;
}

void TQSModel::Reset(const int* initial) {
  const int total = FCumulative[FSymbols];
  FInterval = (FSymbols >> 4) | 2;
  FNextLeft = 0;
  bool even = initial == nullptr;
  if (!even) {
    int sum = 0;
    for (int i = 0; i < FSymbols; ++i) {
      FGathered[i] = static_cast<uint16_t>(initial[i] & 0xFFFF);
      sum += initial[i];
    }
    // A table that misses the total would break the rescale invariant.
    even = sum != total;
  }
  if (even) {
    const int share = total / FSymbols;
    const int extra = total % FSymbols;
    for (int i = 0; i < FSymbols; ++i) FGathered[i] = static_cast<uint16_t>(i < extra ? share + 1 : share);
  }
  Rescale();
}

void TQSModel::Release() {
  FCumulative.reset();
  FGathered.reset();
  FSearch.reset();
  FReady = false;
}

void TQSModel::Rescale() {
  if (FNextLeft != 0) {
    // The second part of an interval counts each occurrence one higher.
    ++FIncrement;
    FLeft = FNextLeft;
    FNextLeft = 0;
    return;
  }
  if (FInterval < FIntervalLimit) {
    FInterval *= 2;
    if (FInterval > FIntervalLimit) FInterval = FIntervalLimit;
  }
  const int total = FCumulative[FSymbols];
  int rest = total;
  int missing = total;
  for (int i = FSymbols - 1; i >= 1; --i) {
    int f = FGathered[i];
    rest -= f;
    FCumulative[i] = static_cast<uint16_t>(rest);
    f = (f >> 1) | 1;
    missing -= f;
    FGathered[i] = static_cast<uint16_t>(f);
  }
  if (rest != FGathered[0]) {
    Release();
    throw ECodecError("rescaling left " + std::to_string(rest) + " total frequency");
  }
  FGathered[0] = static_cast<uint16_t>((FGathered[0] >> 1) | 1);
  missing -= FGathered[0];
  FIncrement = missing / FInterval;
  FNextLeft = missing % FInterval;
  FLeft = FInterval - FNextLeft;
  if (FSearch) {
    for (int i = FSymbols; i >= 1; --i) {
      const int from = FCumulative[i - 1] >> FSearchShift;
      const int to = (FCumulative[i] - 1) >> FSearchShift;
      for (int k = from; k <= to; ++k) FSearch[k] = static_cast<uint16_t>(i - 1);
    }
  }
}

// The search table names the lowest symbol reaching into the target's
// stretch of 8 values, so that symbol starts at or before the target; the
// symbol that holds it is at most a few further on.
int TQSModel::GetSymbol(int target) const {
  int symbol = FSearch[target >> FSearchShift];
  while (FCumulative[symbol + 1] <= target) ++symbol;
  return symbol;
}

namespace {

// The encoder's registers and its output, local to one Encode so that they
// stay in processor registers: the stores of output bytes cannot touch them.
struct TEncoderState {
  uint32_t Low = 0;
  uint32_t Range = Top;
  uint32_t Pending = 0;    // bytes held back until the carry into them is known
  unsigned char Held = 0;  // the last decided byte not yet written
  uint32_t ByteCount = 0;  // renormalisation steps, plus 5 at the end
  unsigned char* Destination;
  int Used = 0;
  int Capacity;
  bool Overflow = false;

  TEncoderState(unsigned char* destination, int capacity) : Destination(destination), Capacity(capacity) {}

  void Output(unsigned char value) {
    if (Used < Capacity)
      Destination[Used++] = value;
    else
      Overflow = true;
  }
  void OutputPending(unsigned char value) {
    for (; Pending != 0; --Pending) Output(value);
  }

  // Inlined where it runs once per symbol, so the registers stay registers.
  [[gnu::always_inline]] void Normalize() {
    if (Range == 0) throw ECodecError("Range Is Zero");
    while (Range <= Bottom) {
      if (Low < 0xFFu << ShiftBits) {
        // No carry can reach the held byte any more.
        Output(Held);
        OutputPending(0xFF);
        Held = static_cast<unsigned char>(Low >> ShiftBits);
      } else if (Low & Top) {
        Output(static_cast<unsigned char>(Held + 1));
        OutputPending(0x00);
        Held = static_cast<unsigned char>(Low >> ShiftBits);
      } else {
        ++Pending;
      }
      Range <<= 8;
      Low = (Low << 8) & LowMask;
      ++ByteCount;
    }
  }

  void EncodeFreq(uint32_t symbolFreq, uint32_t lowFreq) {
    Normalize();
    const uint32_t r = Range >> TotalBits;
    const uint32_t t = r * lowFreq;
    Low += t;
    // The table's last symbol takes the rounding remainder of the range.
    if ((lowFreq + symbolFreq) >> TotalBits)
      Range -= t;
    else
      Range = r * symbolFreq;
  }

  void Finish() {
    Normalize();
    ByteCount += 5;
    uint32_t t = Low >> ShiftBits;
    if ((Low & (Bottom - 1)) >= ByteCount >> 1) ++t;
    if (t > 0xFF) {
      Output(static_cast<unsigned char>(Held + 1));
      OutputPending(0x00);
    } else {
      Output(Held);
      OutputPending(0xFF);
    }
    Output(static_cast<unsigned char>(t & 0xFF));
    Output(static_cast<unsigned char>((ByteCount >> 16) & 0xFF));
    Output(static_cast<unsigned char>((ByteCount >> 8) & 0xFF));
    Output(static_cast<unsigned char>(ByteCount & 0xFF));
  }
};

// The decoder's registers and its input, local to one Decode likewise.
struct TDecoderState {
  uint32_t Low = 0;
  uint32_t Range = 0;
  uint32_t Step = 0;       // Range / 2^12, from the last Target
  unsigned char Held = 0;  // the last byte read, of which bit 0 is still to be used
  const unsigned char* Source;
  int Used = 0;
  int Length;
  bool End = false;  // the source ran out

  TDecoderState(const unsigned char* source, int length) : Source(source), Length(length) {}

  unsigned char Input() {
    if (Used < Length) return Source[Used++];
    End = true;
    return 0;
  }

  void Start() {
    Input();  // the encoder's initial held byte, always 0
    Held = Input();
    Low = Held >> 1;
    Range = 1u << 7;
  }

  [[gnu::always_inline]] void Normalize() {
    if (Range == 0) throw ECodecError("Range Is Zero");
    while (Range <= Bottom) {
      Low = (Low << 8) | ((Held << 7) & 0xFF);
      Held = Input();
      Low |= Held >> 1;
      Range <<= 8;
    }
  }

  // The symbol whose cumulative range holds Low / Step (at most the last
  // value of the table). Low / Step < c exactly when Low < c × Step, so the
  // three most frequent symbols of move-to-front data are told by a
  // multiplication each; the others take the division.
  int Symbol(const TQSModel& model) {
    Normalize();
    Step = Range >> TotalBits;
    if (Low < Step * model.Cumulative(1)) return 0;
    if (Low < Step * model.Cumulative(2)) return 1;
    if (Low < Step * model.Cumulative(3)) return 2;
    const uint32_t q = Low / Step;
    return model.GetSymbol((q >> TotalBits) ? Total - 1 : q);
  }

  void Remove(uint32_t symbolFreq, uint32_t lowFreq) {
    const uint32_t t = Step * lowFreq;
    Low -= t;
    if (lowFreq + symbolFreq < Total)
      Range = Step * symbolFreq;
    else
      Range -= t;
  }
};

}  // namespace

// ---- TRangeEncode ----

TRangeEncode::~TRangeEncode() = default;

// The model's tables are the coder's only buffers: it is ready when they are.
bool TRangeEncode::CreateBuffer() {
  return FModel.Ready() || FModel.Init(SymbolCount, TotalBits, IntervalLimit, InitialFrequencies, true);
}

void TRangeEncode::ReleaseBuffer() { FModel.Release(); }

bool TRangeEncode::ResetModel() {
  ReleaseBuffer();
  return CreateBuffer();
}

bool TRangeEncode::Encode(const unsigned char* source, unsigned char* destination, int sourceLength,
                          int destinationCapacity) {
  if (sourceLength < 1) {
    FOutSize = 0;
    return true;
  }
  if (!FModel.Ready() || FBusy) return false;
  FBusy = true;
  TEncoderState coder(destination, destinationCapacity);
  try {
    int symbolFreq;
    int lowFreq;
    for (int i = 0; i < sourceLength && !coder.Overflow; ++i) {
      const unsigned char b = source[i];
      FModel.GetFreq(b, symbolFreq, lowFreq);
      coder.EncodeFreq(symbolFreq, lowFreq);
      FModel.Update(b);
    }
    FModel.GetFreq(EndSymbol, symbolFreq, lowFreq);
    coder.EncodeFreq(symbolFreq, lowFreq);
    coder.Finish();
  } catch (...) {
    FOutSize = 0;
    FBusy = false;
    return false;
  }
  FOutSize = coder.Overflow ? 0 : coder.Used;
  FBusy = false;
  return !coder.Overflow;
}

// ---- TRangeDecode ----

TRangeDecode::~TRangeDecode() = default;

// The model's tables are the coder's only buffers: it is ready when they are.
bool TRangeDecode::CreateBuffer() {
  return FModel.Ready() || FModel.Init(SymbolCount, TotalBits, IntervalLimit, InitialFrequencies, false);
}

void TRangeDecode::ReleaseBuffer() { FModel.Release(); }

bool TRangeDecode::ResetModel() {
  ReleaseBuffer();
  return CreateBuffer();
}

bool TRangeDecode::Decode(const unsigned char* source, unsigned char* destination, int sourceLength,
                          int destinationCapacity) {
  if (sourceLength < 1) {
    FOutSize = 0;
    return true;
  }
  if (!FModel.Ready() || FBusy) return false;
  // Two bytes start the registers; a shorter payload cannot be decoded.
  if (sourceLength < 2) {
    FOutSize = 0;
    return false;
  }
  FBusy = true;
  TDecoderState coder(source, sourceLength);
  int produced = 0;
  try {
    coder.Start();
    int symbolFreq;
    int lowFreq;
    while (produced < destinationCapacity && !coder.End) {
      const int s = coder.Symbol(FModel);
      FModel.GetFreq(s, symbolFreq, lowFreq);
      coder.Remove(symbolFreq, lowFreq);
      // The end symbol before the destination is full ends the payload early.
      if (s == EndSymbol) {
        coder.Normalize();
        break;
      }
      destination[produced++] = static_cast<unsigned char>(s);
      FModel.Update(s);
    }
  } catch (...) {
    FOutSize = 0;
    FBusy = false;
    return false;
  }
  FOutSize = coder.End ? 0 : produced;
  FBusy = false;
  return !coder.End;
}
