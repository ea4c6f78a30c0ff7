#pragma once
// A stream that passes everything through to another one while it counts the
// bytes moved and remembers a short read or write. A codec call only says
// "failed"; the watch tells the tool whether the input, the output or the
// data was to blame, and feeds the progress bar.

#include "platform/Streams.h"

#include <cstdint>
#include <functional>

class TOxWatchStream : public TStream {
public:
  // `total` > 0 makes every transfer report percent = moved * 100 / total.
  TOxWatchStream(TStream& inner, int64_t total, std::function<void(int)> onPercent);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;

  bool ReadFailed() const { return FReadFailed; }
  bool WriteFailed() const { return FWriteFailed; }

private:
  void Moved(int64_t count);

  TStream& FInner;
  int64_t FTotal;
  int64_t FMoved = 0;
  std::function<void(int)> FOnPercent;
  bool FReadFailed = false;
  bool FWriteFailed = false;
};
