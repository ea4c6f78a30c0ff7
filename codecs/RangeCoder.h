#pragma once
// Adaptive range coder: the last stage of the block codec.
//
// A payload starts with 0x00 and ends with its own length in three bytes,
// most significant first; between them it codes the source bytes and one end
// symbol. The model adapts across calls of one coder object, so the blocks of
// a stream share it until ResetModel.

#include <cstdint>
#include <memory>

// Quasistatic frequency model: counts gathered over an interval of updates
// become the coder's cumulative table only at the next rescale step.
class TQSModel {
 public:
  TQSModel() = default;
  ~TQSModel();
  TQSModel(const TQSModel&) = delete;
  TQSModel& operator=(const TQSModel&) = delete;

  // `compress` true builds no search table (an encoder needs none).
  bool Init(int symbols, int totalBits, int intervalLimit, const int* initial, bool compress);
  void Reset(const int* initial);
  void Release();
  bool Ready() const { return FReady; }

  void GetFreq(int symbol, int& symbolFreq, int& lowFreq) const {
    lowFreq = FCumulative[symbol];
    symbolFreq = FCumulative[symbol + 1] - lowFreq;
  }
  // Decoder only: the symbol whose cumulative range holds `target` (0 to total − 1).
  int GetSymbol(int target) const;
  void Update(int symbol) {
    if (FLeft <= 0) Rescale();
    --FLeft;
    FGathered[symbol] = static_cast<uint16_t>(FGathered[symbol] + FIncrement);
  }

  // Read access for tests and the coders.
  int Interval() const { return FInterval; }
  int Increment() const { return FIncrement; }
  int Left() const { return FLeft; }
  int NextLeft() const { return FNextLeft; }
  int Cumulative(int symbol) const { return FCumulative[symbol]; }

 private:
  void Rescale();

  bool FReady = false;
  int FSymbols = 0;
  int FLeft = 0;
  int FNextLeft = 0;
  int FInterval = 0;
  int FIntervalLimit = 0;
  int FIncrement = 0;
  int FSearchShift = 0;
  std::unique_ptr<uint16_t[]> FCumulative;
  std::unique_ptr<uint16_t[]> FGathered;
  std::unique_ptr<uint16_t[]> FSearch;
};

class TRangeEncode {
 public:
  TRangeEncode() = default;
  virtual ~TRangeEncode();
  TRangeEncode(const TRangeEncode&) = delete;
  TRangeEncode& operator=(const TRangeEncode&) = delete;

  bool CreateBuffer();
  void ReleaseBuffer();
  bool ResetModel();

  // Codes `sourceLength` bytes and the end symbol into at most
  // `destinationCapacity` bytes. False, with OutSize 0, when the payload does
  // not fit (bytes up to the capacity are written and the model has counted
  // the symbols coded), before CreateBuffer or while busy. A source length
  // below 1 writes nothing and returns true.
  bool Encode(const unsigned char* source, unsigned char* destination, int sourceLength, int destinationCapacity);

  int OutSize() const { return FOutSize; }
  const TQSModel& Model() const { return FModel; }

 private:
  bool FBusy = false;
  int FOutSize = 0;
  TQSModel FModel;
};

class TRangeDecode {
 public:
  TRangeDecode() = default;
  virtual ~TRangeDecode();
  TRangeDecode(const TRangeDecode&) = delete;
  TRangeDecode& operator=(const TRangeDecode&) = delete;

  bool CreateBuffer();
  void ReleaseBuffer();
  bool ResetModel();

  // Decodes a payload of `sourceLength` bytes into at most
  // `destinationCapacity` bytes; OutSize holds the count produced. False,
  // with OutSize 0, when the payload runs out first or has fewer than two
  // bytes (nothing is read past its end), before CreateBuffer or while busy.
  // A source length below 1 returns true with OutSize 0.
  bool Decode(const unsigned char* source, unsigned char* destination, int sourceLength, int destinationCapacity);

  int OutSize() const { return FOutSize; }
  const TQSModel& Model() const { return FModel; }

 private:
  bool FBusy = false;
  int FOutSize = 0;
  TQSModel FModel;
};
