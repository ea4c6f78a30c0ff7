#pragma once
// A read-only stream over a raw-data resource of the running program.

#include <string>

#include "Exception.h"
#include "Streams.h"

class EResNotFound : public Exception {
public:
  using Exception::Exception;
};

class TResourceStream : public TStream {
public:
  // The RT_RCDATA resource Name; EResNotFound when the program has none.
  explicit TResourceStream(const std::string& Name);

  int64_t Read(void* Buffer, int64_t Count) override;
  // The resource is read-only: writing moves nothing (WriteBuffer raises).
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Any position at or after 0 may be set; past the end reads nothing.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }
  // EStreamError: the size of a resource is fixed.
  void SetSize(int64_t NewSize) override;

  const uint8_t* Memory() const { return FData; }

private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};
