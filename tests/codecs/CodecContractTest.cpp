#include "CodecContract.h"

#include <gtest/gtest.h>

#include <climits>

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

}  // namespace
