/*
 * Converts between Unix time and 100-nanosecond file times, and reads or sets a file's last-write
 * time through a handle that is open only for that call. The file functions return false when the
 * open or the time call fails.
 */
#include "FileTime.h"

#include "Streams.h"
#include "os/Files.h"

namespace {

constexpr int64_t TicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t EpochDifference = 11'644'473'600;

}  // namespace

TFileTime UnixToFileTime(int64_t Seconds, int64_t Nanoseconds) {
  Seconds += Nanoseconds / 1'000'000'000;
  Nanoseconds %= 1'000'000'000;
  // The remainder keeps the sign of its dividend, so -1 ns becomes one second less plus
  // 999,999,999 ns.
  if (Nanoseconds < 0) {
    Seconds -= 1;
    Nanoseconds += 1'000'000'000;
  }
  // Checked before the cast below, where a negative sum would wrap to a huge tick count.
  if (Seconds < -EpochDifference) return TFileTime{};
  uint64_t Ticks = uint64_t(Seconds + EpochDifference) * TicksPerSecond + uint64_t(Nanoseconds / 100);
  return TFileTime::FromTicks(Ticks);
}

void FileTimeToUnix(const TFileTime& Time, int64_t& Seconds, int64_t& Nanoseconds) {
  uint64_t Ticks = Time.Ticks();
  // Made signed before the subtraction, so times before 1970 come out as negative seconds with
  // nanoseconds still counting forward.
  Seconds = int64_t(Ticks / TicksPerSecond) - EpochDifference;
  Nanoseconds = int64_t(Ticks % TicksPerSecond) * 100;
}

bool GetFileLastWriteTime(const std::string& Path, TFileTime& Time) {
  os::TFileHandle Handle = os::FileOpen(Path, fmOpenRead | fmShareDenyNone);
  if (Handle == os::InvalidFileHandle) return false;
  bool Ok = os::FileGetLastWriteTime(Handle, Time);
  os::FileClose(Handle);
  return Ok;
}

bool SetFileLastWriteTime(const std::string& Path, const TFileTime& Time) {
  os::TFileHandle Handle = os::FileOpen(Path, fmOpenWrite | fmShareDenyWrite);
  if (Handle == os::InvalidFileHandle) return false;
  bool Ok = os::FileSetLastWriteTime(Handle, Time);
  os::FileClose(Handle);
  return Ok;
}
