#pragma once
// What the reading and writing halves of TOxPack share, and nothing outside
// the pack library uses.

#include <cstdint>
#include <exception>
#include <string>

constexpr int OxCopyChunk = 0x8000;    // entry copies and entry CRCs
constexpr int OxPackChunk = 0x100000;  // the pack CRC and copies of stored bytes to a caller's stream

// The messages of a file the writer cannot open or create, and of one that
// would take the pack past the 2 GiB its sizes hold.
inline std::string OxCannotOpenText(const std::string& Path) { return "ファイル" + Path + "が開けません。"; }
inline std::string OxTooLargeText(const std::string& Path) {
  return "ファイル" + Path + "を加えるとPackファイルが2GBを超えます。";
}

// Part * 100 / Whole in 64 bits, truncated; 100 when Whole is not positive.
inline int OxPercent(int64_t Part, int64_t Whole) { return Whole > 0 ? int(Part * 100 / Whole) : 100; }

// The error boundary of a public call: the code below it may raise (a stream
// that cannot be opened, a failed allocation), and the call returns Failed
// instead, once, as its contract says.
template <class TResult, class TBody>
TResult Guarded(TResult Failed, TBody&& Body) {
  try {
    return Body();
  } catch (const std::exception&) {
    return Failed;
  }
}
