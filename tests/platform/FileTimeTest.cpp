/*
 * Checks the conversion between Unix seconds plus nanoseconds and the 100 ns ticks counted from
 * 1601, then checks that a file's last write time can be set and read back, by path and through an
 * open handle.
 */
#include <gtest/gtest.h>

#include "FileTime.h"
#include "Streams.h"
#include "TestFolder.h"

TEST(FileTime, ConvertsUnixTimesBothWays) {
  struct TCase {
    int64_t Seconds;
    int64_t Nanoseconds;
    // Ticks are (Seconds + 11644473600) * 10000000 + Nanoseconds / 100. For the 2009 case:
    // 12879041490 * 10000000 + 1234567 = 128790414901234567.
    uint64_t Ticks;
  } Cases[] = {
      {0, 0, 116444736000000000ull},                  // 1970-01-01
      {946684800, 0, 125911584000000000ull},          // 2000-01-01
      {1234567890, 123456700, 128790414901234567ull},  // 2009-02-13 23:31:30.1234567
      {-11644473600, 0, 0},                           // 1601-01-01, the first file time
      {-1, 999999900, 116444735999999999ull},          // 100 ns before 1970
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(UnixToFileTime(C.Seconds, C.Nanoseconds).Ticks(), C.Ticks) << C.Seconds;
    int64_t Seconds, Nanoseconds;
    FileTimeToUnix(TFileTime::FromTicks(C.Ticks), Seconds, Nanoseconds);
    EXPECT_EQ(Seconds, C.Seconds);
    EXPECT_EQ(Nanoseconds, C.Nanoseconds);
  }
  // Below 100 ns is dropped; before 1601 there is no file time.
  EXPECT_EQ(UnixToFileTime(0, 99).Ticks(), 116444736000000000ull);
  // One second too early would be -10000000 ticks; the result stops at 0 instead of wrapping round
  // in the unsigned count.
  EXPECT_EQ(UnixToFileTime(-11644473601, 0).Ticks(), 0u);
  // The halves are the two 32-bit words.
  TFileTime T = TFileTime::FromTicks(0x0123456789ABCDEFull);
  EXPECT_EQ(T.LowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(T.HighDateTime, 0x01234567u);
}

TEST(FileTime, LastWriteTimeOfAFileRoundTrips) {
  TTestFolder Dir;
  std::string Path = Dir / "t.txt";
  { TFileStream Out(Path, fmCreate); }
  // The last digit is a single 100 ns step, so a round trip that kept only microseconds would
  // fail.
  TFileTime Set = TFileTime::FromTicks(128790414901234567ull);
  ASSERT_TRUE(SetFileLastWriteTime(Path, Set));
  TFileTime Got;
  ASSERT_TRUE(GetFileLastWriteTime(Path, Got));
  EXPECT_EQ(Got.Ticks(), Set.Ticks());

  // Through an open stream's handle, as the pack writer reads it.
  TFileStream In(Path, fmOpenRead | fmShareDenyWrite);
  TFileTime ViaHandle;
  ASSERT_TRUE(os::FileGetLastWriteTime(In.Handle(), ViaHandle));
  EXPECT_EQ(ViaHandle.Ticks(), Set.Ticks());

  EXPECT_FALSE(GetFileLastWriteTime(Dir / "missing", Got));
  EXPECT_FALSE(SetFileLastWriteTime(Dir / "missing", Set));
}
