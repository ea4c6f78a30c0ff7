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
    1400, 640, 320, 240, 160, 120, 80, 64, 48, 40, 32, 24,
    20, 20, 20, 20,                           // 12 to 15
    16, 16, 16, 16,                           // 16 to 19
    12, 12, 12, 12, 12, 12,                   // 20 to 25
    8, 8, 8, 8, 8, 8,                         // 26 to 31
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,  // 32 to 47
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  // 48 to 63
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 64 to 95
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 96 to 133
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 134 to 256
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2};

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

} // namespace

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

int TQSModel::GetSymbol(int target) const {
  int lo = FSearch[target >> FSearchShift];
  int hi = FSearch[(target >> FSearchShift) + 1] + 1;
  while (lo + 1 < hi) {
    const int mid = (lo + hi) >> 1;
    if (target < FCumulative[mid])
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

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

void TRangeEncode::StartEncode(unsigned char held, uint32_t count) {
  FLow = 0;
  FRange = Top;
  FHeld = held;
  FPending = 0;
  FByteCount = count;
}

void TRangeEncode::OutputByte(unsigned char value) {
  if (FDestinationUsed < FDestinationCapacity)
    FDestination[FDestinationUsed++] = value;
  else
    FOverflow = true;
}

void TRangeEncode::OutputPending(unsigned char value) {
  for (; FPending != 0; --FPending) OutputByte(value);
}

void TRangeEncode::Normalize() {
  if (FRange == 0) throw ECodecError("Range Is Zero");
  while (FRange <= Bottom) {
    if (FLow < 0xFFu << ShiftBits) {
      // No carry can reach the held byte any more.
      OutputByte(FHeld);
      OutputPending(0xFF);
      FHeld = static_cast<unsigned char>(FLow >> ShiftBits);
    } else if (FLow & Top) {
      OutputByte(static_cast<unsigned char>(FHeld + 1));
      OutputPending(0x00);
      FHeld = static_cast<unsigned char>(FLow >> ShiftBits);
    } else {
      ++FPending;
    }
    FRange <<= 8;
    FLow = (FLow << 8) & LowMask;
    ++FByteCount;
  }
}

void TRangeEncode::EncodeFreq(uint32_t symbolFreq, uint32_t lowFreq, int shift) {
  Normalize();
  const uint32_t r = FRange >> shift;
  const uint32_t t = r * lowFreq;
  FLow += t;
  // The table's last symbol takes the rounding remainder of the range.
  if ((lowFreq + symbolFreq) >> shift)
    FRange -= t;
  else
    FRange = r * symbolFreq;
}

void TRangeEncode::FinishEncode() {
  Normalize();
  FByteCount += 5;
  uint32_t t = FLow >> ShiftBits;
  if ((FLow & (Bottom - 1)) >= FByteCount >> 1) ++t;
  if (t > 0xFF) {
    OutputByte(static_cast<unsigned char>(FHeld + 1));
    OutputPending(0x00);
  } else {
    OutputByte(FHeld);
    OutputPending(0xFF);
  }
  OutputByte(static_cast<unsigned char>(t & 0xFF));
  OutputByte(static_cast<unsigned char>((FByteCount >> 16) & 0xFF));
  OutputByte(static_cast<unsigned char>((FByteCount >> 8) & 0xFF));
  OutputByte(static_cast<unsigned char>(FByteCount & 0xFF));
}

bool TRangeEncode::Encode(const unsigned char* source, unsigned char* destination, int sourceLength,
                          int destinationCapacity) {
  if (sourceLength < 1) {
    FOutSize = 0;
    return true;
  }
  if (!FModel.Ready() || FBusy) return false;
  FBusy = true;
  FSource = source;
  FDestination = destination;
  FSourceLength = sourceLength;
  FDestinationCapacity = destinationCapacity;
  FSourceUsed = 0;
  FDestinationUsed = 0;
  FOverflow = false;
  try {
    StartEncode(0, 0);
    int symbolFreq;
    int lowFreq;
    while (FSourceUsed < FSourceLength && !FOverflow) {
      const unsigned char b = FSource[FSourceUsed++];
      FModel.GetFreq(b, symbolFreq, lowFreq);
      EncodeFreq(symbolFreq, lowFreq, TotalBits);
      FModel.Update(b);
    }
    FModel.GetFreq(EndSymbol, symbolFreq, lowFreq);
    EncodeFreq(symbolFreq, lowFreq, TotalBits);
    FinishEncode();
  } catch (...) {
    FOutSize = 0;
    FBusy = false;
    return false;
  }
  FOutSize = FOverflow ? 0 : FDestinationUsed;
  FBusy = false;
  return !FOverflow;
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

unsigned char TRangeDecode::InputByte() {
  if (FSourceUsed < FSourceLength) return FSource[FSourceUsed++];
  FEnd = true;
  return 0;
}

void TRangeDecode::StartDecode() {
  InputByte();  // the encoder's initial held byte, always 0
  FHeld = InputByte();
  FLow = FHeld >> 1;
  FRange = 1u << 7;
}

void TRangeDecode::Normalize() {
  if (FRange == 0) throw ECodecError("Range Is Zero");
  while (FRange <= Bottom) {
    FLow = (FLow << 8) | ((FHeld << 7) & 0xFF);
    FHeld = InputByte();
    FLow |= FHeld >> 1;
    FRange <<= 8;
  }
}

unsigned int TRangeDecode::DecodeTarget(int shift) {
  Normalize();
  FStep = FRange >> shift;
  const uint32_t q = FLow / FStep;
  return (q >> shift) ? (1u << shift) - 1 : q;
}

void TRangeDecode::DecodeFreq(uint32_t symbolFreq, uint32_t lowFreq, uint32_t total) {
  const uint32_t t = FStep * lowFreq;
  FLow -= t;
  if (lowFreq + symbolFreq < total)
    FRange = FStep * symbolFreq;
  else
    FRange -= t;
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
  FSource = source;
  FDestination = destination;
  FSourceLength = sourceLength;
  FDestinationCapacity = destinationCapacity;
  FSourceUsed = 0;
  FDestinationUsed = 0;
  FEnd = false;
  try {
    StartDecode();
    int symbolFreq;
    int lowFreq;
    while (FDestinationUsed < FDestinationCapacity && !FEnd) {
      const int s = FModel.GetSymbol(static_cast<int>(DecodeTarget(TotalBits)));
      if (s == EndSymbol) {
        FModel.GetFreq(EndSymbol, symbolFreq, lowFreq);
        DecodeFreq(symbolFreq, lowFreq, Total);
        Normalize();
        break;
      }
      FDestination[FDestinationUsed++] = static_cast<unsigned char>(s);
      FModel.GetFreq(s, symbolFreq, lowFreq);
      DecodeFreq(symbolFreq, lowFreq, Total);
      FModel.Update(s);
    }
  } catch (...) {
    FOutSize = 0;
    FBusy = false;
    return false;
  }
  FOutSize = FEnd ? 0 : FDestinationUsed;
  FBusy = false;
  return !FEnd;
}
