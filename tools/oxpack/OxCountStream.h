#pragma once
// A stream that counts the bytes written to it and keeps none of them,
// passing them on to a C stream when given one: verify decodes every entry
// into one, and cat decodes an entry through one to stdout, so neither needs
// memory of the size of an entry.

#include "platform/Streams.h"

#include <cstdint>
#include <cstdio>

class TOxCountStream : public TStream {
public:
  // `passTo`: where the bytes go; null drops them.
  explicit TOxCountStream(std::FILE* passTo = nullptr) : FPassTo(passTo) {}

  int64_t Read(void*, int64_t) override { return 0; }
  // The bytes taken: all of them, or fewer when the C stream refused some.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Positions are not kept; writers here only ever append.
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  int64_t Size() override { return FWritten; }
  void SetSize(int64_t) override {}

  int64_t Written() const { return FWritten; }
  // Whether the C stream refused a write.
  bool WriteFailed() const { return FWriteFailed; }

private:
  std::FILE* FPassTo;
  int64_t FWritten = 0;
  bool FWriteFailed = false;
};
