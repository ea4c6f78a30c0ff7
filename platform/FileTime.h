#pragma once
// Windows file times: 100-nanosecond intervals since 1601-01-01 UTC, kept
// as the two 32-bit halves the pack format stores (low half first).

#include <cstdint>
#include <string>

struct TFileTime {
  uint32_t LowDateTime = 0;
  uint32_t HighDateTime = 0;

  uint64_t Ticks() const { return (uint64_t(HighDateTime) << 32) | LowDateTime; }
  static TFileTime FromTicks(uint64_t Ticks) {
    return TFileTime{uint32_t(Ticks), uint32_t(Ticks >> 32)};
  }
  bool operator==(const TFileTime&) const = default;
};

// Unix time (seconds and nanoseconds since 1970-01-01 UTC) to a file time and
// back. Nanoseconds below 100 are dropped; times before 1601 become 0.
TFileTime UnixToFileTime(int64_t Seconds, int64_t Nanoseconds);
void FileTimeToUnix(const TFileTime& Time, int64_t& Seconds, int64_t& Nanoseconds);

// The last-write time of the file at Path; false when it cannot be read.
bool GetFileLastWriteTime(const std::string& Path, TFileTime& Time);
// Sets the last-write time, leaving the creation and access times alone.
bool SetFileLastWriteTime(const std::string& Path, const TFileTime& Time);
