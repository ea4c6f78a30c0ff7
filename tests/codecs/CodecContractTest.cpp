/*
 * Checks the shared codec pieces without a real codec: bound callbacks, the percent calculation
 * and the driver. A toy codec supplies the initialize, run and finish steps that the driver calls,
 * and its Code method enters the driver with no callbacks set. Its fields choose how a run ends,
 * by finishing, stopping early or throwing, and count the steps, so the tests can tell which of
 * them ran.
 */
#include "CodecContract.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>

namespace {

struct TCounter {
  int Total = 0;
  bool Add(unsigned char* Buffer, int Count) {
    Total += Count + (Buffer ? Buffer[0] : 0);
    return Count > 0;
  }
};

TEST(CodecCallBack, CallsTheBoundMemberOrFunctor) {
  TCounter Counter;
  const TCodecIOCallBack Bound = TCodecIOCallBack::Bind<&TCounter::Add>(Counter);
  unsigned char Byte = 5;
  EXPECT_TRUE(Bound(&Byte, 3));
  EXPECT_FALSE(Bound(&Byte, 0));
  // 3 + 5 from the first call and 0 + 5 from the second, both added to the caller's own object
  // rather than a copy.
  EXPECT_EQ(Counter.Total, 13);

  int Last = -1;
  auto Record = [&](int Percent) { Last = Percent; };
  const TCodecProgressCallBack Progress = TCodecProgressCallBack::Of(Record);
  ASSERT_TRUE(Progress);
  Progress(42);
  EXPECT_EQ(Last, 42);
  EXPECT_FALSE(TCodecProgressCallBack());
}

TEST(CodecProgressPercent, TruncatesWithoutOverflow) {
  // With INT_MAX the product with 100 does not fit in 32 bits, and 99.99 % must still truncate to
  // 99. An input size of zero or less counts as complete.
  const struct {
    int64_t Consumed;
    int InputSize;
    int Percent;
  } Cases[] = {
      {0, 10, 0},   {1, 3, 33},  {2, 3, 66},  {3, 3, 100},
      {INT_MAX - 1, INT_MAX, 99}, {INT_MAX, INT_MAX, 100},
      {5, 0, 100},  {5, -1, 100},
  };
  for (const auto& C : Cases) EXPECT_EQ(CodecProgressPercent(C.Consumed, C.InputSize), C.Percent) << C.Consumed << "/" << C.InputSize;
}

// A codec whose steps do what the test asks, to drive the skeleton alone.
enum TToyRun { trDone, trNotDone, trCodecError, trBadAlloc, trIntError };

class TToyCodec : public TCodecDriver<TToyCodec> {
public:
  bool InitializeOk = true;
  TToyRun RunAs = trDone;
  int Initialized = 0, Ran = 0, Finished = 0;
  bool BusyInRun = false;

  bool Code(int InputSize) { return Drive(InputSize, 0, {}, {}, {}); }

private:
  friend class TCodecDriver<TToyCodec>;
  bool Initialize() {
    ++Initialized;
    return InitializeOk;
  }
  void Run() {
    ++Ran;
    // The nested call must be refused before it reaches Run, or it would recurse.
    BusyInRun = FBusy && !Code(1);
    switch (RunAs) {
      case trDone: FDone = true; break;
      case trNotDone: break;
      // Done is set before the throw, so the exception has to outweigh it.
      case trCodecError: FDone = true; throw ECodecError("WriteBuffer Error");
      case trBadAlloc: throw std::bad_alloc();
      case trIntError: throw 7;
    }
  }
  void Finish() { ++Finished; }
};

TEST(CodecDriver, CatchesEverythingAndEndsIdle) {
  const struct {
    const char* Name;
    bool InitializeOk;
    TToyRun RunAs;
    bool Result;
    int Ran;
  } Cases[] = {
      {"done", true, trDone, true, 1},
      {"loop ended early", true, trNotDone, false, 1},
      {"codec error after done", true, trCodecError, false, 1},
      {"allocation failure", true, trBadAlloc, false, 1},
      {"any other exception", true, trIntError, false, 1},
      {"initialize fails", false, trDone, false, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TToyCodec Codec;
    Codec.InitializeOk = C.InitializeOk;
    Codec.RunAs = C.RunAs;
    EXPECT_EQ(Codec.Code(10), C.Result);
    EXPECT_EQ(Codec.Ran, C.Ran);
    // Finish is expected once even when Initialize fails and Run is skipped; the refused nested
    // call adds none.
    EXPECT_EQ(Codec.Finished, 1);
    // A nested call from inside the loop is refused.
    EXPECT_EQ(Codec.BusyInRun, C.Ran == 1);
    // Idle again: the next call runs normally.
    Codec.InitializeOk = true;
    Codec.RunAs = trDone;
    EXPECT_TRUE(Codec.Code(10));
  }
}

TEST(CodecDriver, EmptyInputAndNegativeSizesTouchNothing) {
  TToyCodec Codec;
  EXPECT_TRUE(Codec.Code(0));
  EXPECT_FALSE(Codec.Code(-1));
  EXPECT_EQ(Codec.Initialized, 0);
  EXPECT_EQ(Codec.Finished, 0);
}

}  // namespace
