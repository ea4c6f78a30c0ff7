#pragma once
// A stream that keeps nothing and counts the bytes written to it: verify
// decodes every entry into one, so checking a pack needs no memory of the
// size of its largest entry.

#include "platform/Streams.h"

#include <cstdint>

class TOxCountStream : public TStream {
public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t Count) override;
  // Positions are not kept; writers here only ever append.
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  int64_t Size() override { return FWritten; }
  void SetSize(int64_t) override {}

  int64_t Written() const { return FWritten; }

private:
  int64_t FWritten = 0;
};
